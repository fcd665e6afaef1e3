#pragma once
// The Login Agent's store for the whole running program: one store, made
// with the holder and never replaced, so the Login Agent dialog and every
// session's requests (events 700-702) work on the same entries. Nothing can
// be left in a second store that nobody wipes, and an entry that a session
// adds while the dialog is open is simply one more entry of the store.
//
// User-interface thread only: the session thread's requests arrive as sent
// events while it waits. Every entry is wiped when it is removed and when
// the holder goes.

#include <cstdint>

#include "ssh/session/session_callback.h"
#include "ssh/trust/agent_key_list.h"

namespace qvn {

class LoginAgentStore {
 public:
  LoginAgentStore() = default;
  LoginAgentStore(const LoginAgentStore&) = delete;
  LoginAgentStore& operator=(const LoginAgentStore&) = delete;

  IKwAgentKeyList& Keys() { return keys_; }
  const IKwAgentKeyList& Keys() const { return keys_; }
  bool IsEmpty() const { return keys_.head == nullptr; }

  // Serves one engine request: 700 looks the entry up (the request gets a
  // copy of the secret), 701 adds one (incomplete and duplicate entries are
  // refused), 702 removes one. Other codes do nothing. The caller decides
  // whether the Login Agent is on.
  void Serve(int32_t code, IKwAgentRequest& request);

 private:
  IKwAgentKeyList keys_;
};

}  // namespace qvn
