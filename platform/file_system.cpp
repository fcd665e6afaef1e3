/*
 * Carries Win32-style file calls over to stat and mkdir. GetFileAttributesW and CreateDirectoryW
 * both turn their path into UTF-8 through NativePath; an empty result, from an empty path or a
 * failed conversion, ends them with ERROR_PATH_NOT_FOUND before the system is asked. System errors
 * pass through WinErrorFromErrno into the last error.
 */
#include "platform/file_system.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/code_page.h"
#include "platform/win_error.h"

namespace qvn {

std::string NativePath(const char16_t* path) {
  std::string out;
  int32_t n = WideLength(path);
  if (n == 0) return out;
  // The first call only measures and the second fills; the explicit length keeps the terminator
  // out of the result.
  int32_t size = WideCharToMultiByte(CP_UTF8, 0, path, n, nullptr, 0);
  if (size <= 0) return out;
  out.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_UTF8, 0, path, n, out.data(), size);
  return out;
}

std::u16string WidePath(const std::string& path) {
  std::u16string out;
  if (path.empty()) return out;
  int32_t n = static_cast<int32_t>(path.size());
  int32_t size = MultiByteToWideChar(CP_UTF8, 0, path.data(), n, nullptr, 0);
  if (size <= 0) return out;
  out.resize(static_cast<size_t>(size));
  MultiByteToWideChar(CP_UTF8, 0, path.data(), n, out.data(), size);
  return out;
}

bool FailFromErrno() {
  SetLastError(WinErrorFromErrno(errno));
  return false;
}

uint32_t GetFileAttributesW(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (stat(native.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  }
  // Saved at once, since the later stat of the parent may change errno.
  int err = errno;
  uint32_t code = WinErrorFromErrno(err);
  if (err == ENOENT) {
    // Windows tells a missing leaf from a missing folder on the way; POSIX
    // says ENOENT for both, so look at the folder that would hold the entry.
    std::string leaf = native;
    while (leaf.size() > 1 && leaf.back() == '/') leaf.pop_back();
    size_t slash = leaf.find_last_of('/');
    while (slash != std::string::npos && slash > 0 && leaf[slash - 1] == '/') --slash;
    // "/a//b" is cut at the first of its two inner slashes and gives "/a"; "/b" gives "/" and "b"
    // gives ".".
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : leaf.substr(0, slash);
    struct stat pst;
    if (stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)) code = ERROR_PATH_NOT_FOUND;
  }
  SetLastError(code);
  return INVALID_FILE_ATTRIBUTES;
}

bool CreateDirectoryW(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (mkdir(native.c_str(), 0777) != 0) return FailFromErrno();
  return true;
}

}  // namespace qvn
