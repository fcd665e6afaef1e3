/*
 * Cuts a path at its last "/": "/a/b" gives "/a" and "b", while "/a/" gives "/a" and an empty
 * name.
 */
#include "platform/path_parts.h"

namespace qvn {

std::string FolderOfPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qvn
