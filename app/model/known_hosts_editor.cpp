/*
 * Edits a list of known-host rows in memory and touches the files only when loading and saving.
 * Load remembers the folder and the mode and forgets earlier deletions. Delete moves rows from
 * rows_ to deleted_, and Save passes deleted_ on with the same folder and mode, so Load must come
 * first.
 */
#include "app/model/known_hosts_editor.h"

#include <algorithm>

#include "app/model/text_convert.h"
#include "ssh/trust/known_hosts_list.h"

namespace qvn {

bool KnownHostsEditor::Load(const char16_t* sshFolder, bool ssh2Only) {
  folder_ = sshFolder ? sshFolder : u"";
  ssh2Only_ = ssh2Only;
  deleted_.clear();
  return LoadKnownHostRows(folder_.c_str(), ssh2Only_, rows_);
}

std::u16string KnownHostsEditor::LoadFailedText() const {
  return u"Loading known host list failed! Please check the known host files in '" + folder_ + u"' and try again.";
}

std::u16string KnownHostsEditor::DeleteQuestion(const std::vector<size_t>& selected) const {
  if (selected.empty()) return std::u16string();
  if (selected.size() > 1) return FormatInt("Delete selected %d items?", static_cast<int32_t>(selected.size()));
  if (selected[0] >= rows_.size()) return std::u16string();
  const KnownHostRow& row = rows_[selected[0]];
  std::u16string text = u"Delete " + FromAnsi(row.host.c_str());
  if (!row.PortText().empty()) text += u"(" + FromAnsi(row.PortText().c_str()) + u")";
  return text + u" / " + FromAnsi(row.type.c_str()) + u" /\n" + FromAnsi(row.fingerprint.c_str()) + u" ?";
}

void KnownHostsEditor::Delete(std::vector<size_t> selected) {
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  // Going from the highest index down keeps the remaining indices valid: for {1, 3}, row 3 goes
  // first and row 1 stays in place. Duplicates were dropped above, since a repeated index would
  // delete the next row too.
  for (auto i = selected.rbegin(); i != selected.rend(); ++i) {
    if (*i >= rows_.size()) continue;
    deleted_.push_back(std::move(rows_[*i]));
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*i));
  }
}

bool KnownHostsEditor::Save() { return SaveKnownHostsWithout(folder_.c_str(), ssh2Only_, deleted_); }

}  // namespace qvn
