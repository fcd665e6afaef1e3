#pragma once
// The known-hosts files as the known-hosts dialog works on them: every line
// that describes a key becomes a row, and saving takes out exactly the lines
// of the rows the user deleted. Saving reads the file again, so what the
// dialog did not show (comments, blank lines, keys of other types) and what
// a session appended while the dialog was open stay, in the file's own
// order; each kept line keeps its own bytes and line end.

#include <functional>
#include <string_view>
#include <vector>

#include "ssh/trust/known_hosts_row.h"

namespace qvn {

inline constexpr char16_t kKnownHostsSsh1File[] = u"known_hosts";
inline constexpr char16_t kKnownHostsSsh2File[] = u"known_hosts2";

// Hands every line of a file's content to f: the line without its line end
// (LF, and a CR before it), and the line with it.
void ForEachKnownHostsLine(std::string_view content,
                           const std::function<void(std::string_view line, std::string_view whole)>& f);

// Reads "known_hosts" (unless ssh2Only) and "known_hosts2" from the folder
// into rows, sorted for display. A missing file (or a folder of that name)
// adds no rows. False, with the last error set, when a file that exists
// cannot be read; the second file is then not read.
bool LoadKnownHostRows(const char16_t* sshFolder, bool ssh2Only, std::vector<KnownHostRow>& rows);

// Rewrites each file from which rows were deleted: one line whose text
// equals a deleted row's line goes per deleted row, every other line stays
// as it is. A file that no longer holds any of the lines is not touched;
// one that is missing now has nothing to take out. The rows of every file
// that was dealt with leave `deleted`, so saving again after a failure takes
// out nothing twice. False, with the last error set, when a file cannot be
// read or written (it is left as it was, and its rows stay in `deleted`).
bool SaveKnownHostsWithout(const char16_t* sshFolder, bool ssh2Only, std::vector<KnownHostRow>& deleted);

}  // namespace qvn
