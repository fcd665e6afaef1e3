#pragma once
// The Login Agent store: private keys, passwords and keyboard-interactive
// answers held in memory for the running program, newest entry first.
// Nothing is ever written to disk; ids and secrets are wiped when an entry
// goes. Used only on the user-interface thread: the session thread's
// requests (events 700-702) arrive as sent events while it waits.

#include <cstdint>

#include "foundation/byte_buffer.h"
#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "ssh/session/session_callback.h"

namespace qvn {

// One entry.
struct IKwAgentKey {
  // "ssh-rsa", "ssh-dss" (SSH2 keys), "ssh-rsa1" (SSH1 key), "ssh-password",
  // "ssh-kbdint".
  IKwByteString kind;
  // SSH2 keys: the public key blob; SSH1 keys: uint32 bits, mp-int e,
  // mp-int n; passwords and answers: the 16-byte MD5 cache key.
  uint8_t* id = nullptr;
  int32_t idLength = 0;
  // SSH2 keys: the private key blob (tag, numbers); SSH1 keys: mp-ints d,
  // iqmp, q, p; passwords and answers: what user authentication stored.
  uint8_t* secret = nullptr;
  int32_t secretLength = 0;
  // Display texts (the key's comment and its file name); may be empty.
  IKwWideString text1;
  IKwWideString text2;
  IKwAgentKey* prev = nullptr;
  IKwAgentKey* next = nullptr;

  IKwAgentKey() = default;
  IKwAgentKey(const IKwAgentKey&) = delete;
  IKwAgentKey& operator=(const IKwAgentKey&) = delete;
  ~IKwAgentKey();
};

// Overwrites the id and the secret with zero bytes (their full lengths).
void WipeAgentKey(IKwAgentKey& entry);
// Wipes, then frees the entry and everything it owns.
void FreeAgentKey(IKwAgentKey* entry);

class IKwAgentKeyList {
 public:
  IKwAgentKeyList() = default;
  ~IKwAgentKeyList() { Clear(); }
  IKwAgentKeyList(const IKwAgentKeyList&) = delete;
  IKwAgentKeyList& operator=(const IKwAgentKeyList&) = delete;

  // The first entry from the head with the same kind (case-sensitive) and
  // the same id bytes; none for an empty kind, no id or a length of 0 or
  // less.
  IKwAgentKey* Find(const char* kind, const uint8_t* id, int32_t idLength) const;
  // Event 700: when found, the request receives a copy of the secret in
  // `answer` (secret/secretLength point at it).
  bool Lookup(IKwAgentRequest& request) const;
  // Event 701: a new head entry with copies of the kind, id, secret and the
  // two texts. Refuses an incomplete request and a kind and id already held
  // (entries are never replaced).
  IKwAgentKey* Add(const IKwAgentRequest& request);
  // Event 702: unlinks and frees the entry, when there is one.
  void Remove(const char* kind, const uint8_t* id, int32_t idLength);
  // Frees every entry.
  void Clear();

  // Agent-protocol identity lists, appended to `out` after what it holds:
  // a uint32 count, then per key its id and an empty comment. Newest first.
  int32_t BuildSsh1IdentityList(IKwByteBuffer& out) const;
  int32_t BuildSsh2IdentityList(IKwByteBuffer& out) const;

  IKwAgentKey* head = nullptr;
};

// Frees every entry and the store.
void DeleteAgentKeyList(IKwAgentKeyList* store);

// The entry's fingerprint (47 characters): for "ssh-rsa1" MD5 over the
// magnitude of n then of e taken from the id; for every other kind MD5
// over the whole id.
void FormatAgentKeyFingerprint(IKwWideString& out, const IKwAgentKey& entry);

}  // namespace qvn
