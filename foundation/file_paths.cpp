/*
 * Tests paths, creates files and folders and trims a file extension; file creation uses POSIX open
 * and turns errno into a last error.
 */
#include "foundation/file_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/string_compare.h"
#include "platform/win_error.h"

namespace qvn {

bool IsExistingFile(const char16_t* path) {
  uint32_t attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateEmptyFile(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    // O_CREAT makes a missing file itself, so ENOENT here points at the folder part of the path.
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    return FailFromErrno();
  }
  close(fd);
  return true;
}

void CreateDirectoryPath(const char16_t* path) {
  if (!path || !path[0]) return;
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return;
  // Each prefix that ends before a "/" (one that follows a unit other than
  // "/"), then the whole path.
  std::u16string prefix;
  // Parents come first, since CreateDirectoryW makes just the last folder of a path: "/a/b/c"
  // tries "/a", "/a/b" and then the whole.
  for (const char16_t* p = path; *p; ++p) {
    if (*p == u'/' && p > path && p[-1] != u'/') {
      if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(prefix.c_str());
    }
    prefix.push_back(*p);
  }
  if (GetFileAttributesW(prefix.c_str()) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(prefix.c_str());
}

const char16_t* StripProfileExtension(IKwWideString& text) {
  // dot ends one past the last ".", or at 0 without one: "team/a.qvn" gives 7, and the cut leaves
  // 6 units, "team/a".
  int32_t dot = text.length;
  while (dot > 0 && text.buffer[dot - 1] != u'.') --dot;
  if (dot > 0 && lstrcmpiW(text.buffer + dot - 1, u".qvn") == 0) text.SetLength(dot - 1);
  return text.GetString();
}

}  // namespace qvn
