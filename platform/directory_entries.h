#pragma once
// The entries of one folder, for code that lists folders and files by name
// (the profile folder tree). Names come back in UTF-16; a name that does not
// convert back to the same bytes on disk (not UTF-8) is left out, since no
// path built from it would name the entry.

#include <string>
#include <vector>

namespace qvn {

struct DirectoryEntry {
  std::u16string name;
  bool isFolder = false;  // a folder, or a symbolic link to one
  bool isLink = false;    // a symbolic link
};

// Every entry but "." and "..", in the order the file system gives them;
// false (and no entries) when the folder cannot be read.
bool ListDirectory(const char16_t* folder, std::vector<DirectoryEntry>& entries);

}  // namespace qvn
