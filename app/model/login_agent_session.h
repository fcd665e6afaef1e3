#pragma once
// What the Login Agent dialog does to the program's one store during a run:
// the rows it shows, the keys it added and the entries the user removed.
// Added keys enter the store at once (so a session can use them while the
// dialog is open); OK makes the removals final, Cancel takes the added keys
// out again and keeps every removed entry.
//
// Rows and the pending changes hold copies of each entry's kind and id,
// never pointers into the store: a session's requests are served on the
// same thread while the dialog waits, and may add or remove entries at any
// time. An entry that left the store that way is simply no longer found;
// one that came in is not shown and not touched.

#include <cstdint>
#include <string>
#include <vector>

#include "ssh/session/session_callback.h"
#include "ssh/trust/agent_key_list.h"

namespace qvn {

class LoginAgentSession {
 public:
  struct Row {
    std::string kind;
    std::vector<uint8_t> id;
    std::u16string fingerprint;
    std::u16string text1;
    std::u16string text2;
  };

  // The rows of every entry the store holds: each entry in turn from the
  // newest goes to the top, so the oldest ends up first; then ordered by
  // kind, keeping that order among equal kinds.
  LoginAgentSession(IKwAgentKeyList& store, bool enabled);

  const std::vector<Row>& Rows() const { return rows_; }

  bool Enabled() const { return enabled_; }
  void ToggleEnabled() { enabled_ = !enabled_; }

  // A key the user chose: copied into the store and shown on top of the
  // rows of its kind. A key whose row was removed in this run is shown again
  // instead (its removal is cancelled). False when nothing changed: the
  // store refused the key (incomplete, or already held).
  bool AddKey(const IKwAgentRequest& entry);

  // Hides rows (indices into Rows()); their entries go on OK.
  void RemoveRows(std::vector<size_t> indices);
  void RemoveAll();

  // OK: removes the entries of the removed rows that are still there. When
  // the switch was changed, bit 0 of optionFlags takes it and "LoginAgent"
  // is written to the options file at optionsPath (a failure to write is
  // not reported: the switch still holds for the running program).
  void Commit(uint32_t& optionFlags, const char16_t* optionsPath);
  // Cancel: takes out every key added in this run that is still there.
  void Rollback();

 private:
  struct KeyId {
    std::string kind;
    std::vector<uint8_t> id;
    bool operator==(const KeyId&) const = default;
  };

  void InsertRow(const IKwAgentKey& entry);
  IKwAgentKey* Find(const KeyId& key) const;

  IKwAgentKeyList& store_;
  bool enabled_;
  std::vector<Row> rows_;
  std::vector<KeyId> added_;
  std::vector<KeyId> removed_;
};

}  // namespace qvn
