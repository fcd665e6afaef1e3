#pragma once
// The two halves of a UTF-8 path around its last "/", for the file
// operations that work beside a file (a temporary next to it, the folder
// that holds it).

#include <string>

namespace qvn {

// What precedes the last "/": "/" for an entry of the root, "." for a path
// without a "/".
std::string FolderOfPath(const std::string& path);

// What follows the last "/"; the whole path when it has none.
std::string NameOfPath(const std::string& path);

}  // namespace qvn
