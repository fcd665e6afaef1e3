#pragma once
// The known-hosts dialog without a window: the rows of the files, the
// question before deleting rows, and Save, which takes exactly the deleted
// rows' lines out of the files (ssh/trust/known_hosts_list.h).

#include <cstddef>
#include <string>
#include <vector>

#include "ssh/trust/known_hosts_row.h"

namespace qvn {

class KnownHostsEditor {
 public:
  // Reads the files of the "ssh" folder; false when one cannot be read.
  bool Load(const char16_t* sshFolder, bool ssh2Only);
  // "Loading known host list failed! ..." naming the folder.
  std::u16string LoadFailedText() const;

  const std::vector<KnownHostRow>& Rows() const { return rows_; }

  // The question before the selected rows are deleted: one row is named by
  // its address, port, type and fingerprint; several are counted. Empty
  // when nothing is selected.
  std::u16string DeleteQuestion(const std::vector<size_t>& selected) const;
  // The rows leave the list; their lines leave the files on Save.
  void Delete(std::vector<size_t> selected);

  // True when the files hold none of the deleted rows' lines any more.
  // After a failure the deletions stay pending, so Save can be tried again.
  bool Save();

 private:
  std::u16string folder_;
  bool ssh2Only_ = true;
  std::vector<KnownHostRow> rows_;
  std::vector<KnownHostRow> deleted_;
};

inline constexpr char16_t kKnownHostsSaveFailedText[] =
    u"Saving known host list failed! Please make sure you have enough free storage space and proper "
    u"write-permission.";

}  // namespace qvn
