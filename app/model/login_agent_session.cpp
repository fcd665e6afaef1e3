/*
 * Keeps what a dialog run shows apart from what it does to the shared key store. AddKey writes to
 * the store at once and notes the key in added_, while RemoveRows and RemoveAll only take rows
 * away and note their keys in removed_. A run ends with Commit, which carries out removed_, or
 * with Rollback, which undoes added_; both clear the two lists. Entries are looked up again by
 * kind and id each time.
 */
#include "app/model/login_agent_session.h"

#include <algorithm>

#include "app/model/options_file.h"
#include "app/model/text_convert.h"
#include "foundation/wide_string.h"
#include "platform/string_compare.h"
#include "ssh/settings/app_options.h"

namespace qvn {

LoginAgentSession::LoginAgentSession(IKwAgentKeyList& store, bool enabled) : store_(store), enabled_(enabled) {
  for (const IKwAgentKey* e = store_.head; e; e = e->next) InsertRow(*e);
}

void LoginAgentSession::InsertRow(const IKwAgentKey& entry) {
  Row row;
  row.kind.assign(entry.kind.GetString(), static_cast<size_t>(entry.kind.length));
  if (entry.id && entry.idLength > 0) row.id.assign(entry.id, entry.id + entry.idLength);
  IKwWideString fingerprint;
  FormatAgentKeyFingerprint(fingerprint, entry);
  row.fingerprint = fingerprint.GetString();
  row.text1 = entry.text1.GetString();
  row.text2 = entry.text2.GetString();
  // Putting the new row in front before a stable sort makes it the first among rows of equal kind.
  rows_.insert(rows_.begin(), std::move(row));
  // The list keeps its rows ordered by their first column.
  std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
    return lstrcmpW(FromAnsi(a.kind.c_str()).c_str(), FromAnsi(b.kind.c_str()).c_str()) < 0;
  });
}

IKwAgentKey* LoginAgentSession::Find(const KeyId& key) const {
  return store_.Find(key.kind.c_str(), key.id.data(), static_cast<int32_t>(key.id.size()));
}

bool LoginAgentSession::AddKey(const IKwAgentRequest& entry) {
  if (!entry.kind || !entry.id || entry.idLength <= 0) return false;
  KeyId key{entry.kind, std::vector<uint8_t>(entry.id, entry.id + entry.idLength)};
  auto pending = std::find(removed_.begin(), removed_.end(), key);
  // Cancelling the removal leaves added_ alone, so a key that was added, removed and added again
  // in one run is still taken out by Rollback.
  if (pending != removed_.end()) {
    removed_.erase(pending);
    if (IKwAgentKey* kept = Find(key)) {
      InsertRow(*kept);
      return true;
    }
    // A session removed the entry meanwhile: this is a new key again.
  }
  IKwAgentKey* added = store_.Add(entry);
  if (!added) return false;
  InsertRow(*added);
  // The key can already be listed here if a session removed it from the store after an earlier
  // add; it is noted once.
  if (std::find(added_.begin(), added_.end(), key) == added_.end()) added_.push_back(std::move(key));
  return true;
}

void LoginAgentSession::RemoveRows(std::vector<size_t> indices) {
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
    if (*i >= rows_.size()) continue;
    removed_.push_back(KeyId{rows_[*i].kind, rows_[*i].id});
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*i));
  }
}

void LoginAgentSession::RemoveAll() {
  for (Row& row : rows_) removed_.push_back(KeyId{std::move(row.kind), std::move(row.id)});
  rows_.clear();
}

void LoginAgentSession::Commit(uint32_t& optionFlags, const char16_t* optionsPath) {
  for (const KeyId& key : removed_)
    store_.Remove(key.kind.c_str(), key.id.data(), static_cast<int32_t>(key.id.size()));
  removed_.clear();
  added_.clear();
  // Removals are done by now; an unchanged switch leaves both the flags and the options file
  // untouched.
  if (enabled_ == ((optionFlags & kOptionLoginAgent) != 0)) return;
  optionFlags = enabled_ ? (optionFlags | kOptionLoginAgent) : (optionFlags & ~kOptionLoginAgent);
  if (optionsPath) WriteLoginAgentOption(optionsPath, enabled_);
}

void LoginAgentSession::Rollback() {
  for (const KeyId& key : added_)
    store_.Remove(key.kind.c_str(), key.id.data(), static_cast<int32_t>(key.id.size()));
  // RemoveRows and RemoveAll never touched the store, so forgetting the pending removals is enough
  // to keep those entries.
  removed_.clear();
  added_.clear();
}

}  // namespace qvn
