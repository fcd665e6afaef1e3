#pragma once
// A home folder in this process's fuzz folder, registered as the program's
// settings, whose key folder holds the given files: for the targets that
// run a user authentication with the fuzz user's keys. Called once.

#include <cstddef>
#include <initializer_list>

namespace qvn::fuzz {

struct KeyFolderFile {
  const char* name;  // inside the key folder, e.g. "id_rsa"
  const void* data;
  size_t size;
};

void PrepareKeyFolder(std::initializer_list<KeyFolderFile> files);

}  // namespace qvn::fuzz
