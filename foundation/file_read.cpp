#include "foundation/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/secure_wipe.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

// An open descriptor, closed on every way out.
struct ReadHandle {
  int fd = -1;
  ~ReadHandle() {
    if (fd >= 0) close(fd);
  }
};

// Opens an existing file (not a folder) for reading.
bool OpenForReading(const char16_t* path, ReadHandle& handle, struct stat* st) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  handle.fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle.fd < 0) {
    if (errno == ENOENT) {
      GetFileAttributesW(path);  // tells a missing file from a missing folder
      return false;
    }
    return FailFromErrno();
  }
  if (fstat(handle.fd, st) != 0) return FailFromErrno();
  if (S_ISDIR(st->st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);  // what opening a folder as a file gives on Windows
    return false;
  }
  return true;
}

ssize_t ReadSome(int fd, void* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

bool ReadFileBytes(const char16_t* path, IKwByteString& out) {
  out.Empty();
  ReadHandle handle;
  struct stat st;
  if (!OpenForReading(path, handle, &st)) return false;
  if (st.st_size < 0 || st.st_size >= INT32_MAX) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  auto size = static_cast<int32_t>(st.st_size);
  char* buffer = out.GetBuffer(size);
  int32_t got = 0;
  while (got < size) {
    ssize_t n = ReadSome(handle.fd, buffer + got, static_cast<size_t>(size - got));
    if (n < 0) {
      FailFromErrno();
      out.Empty();
      return false;
    }
    if (n == 0) break;  // the file shrank while we read it
    got += static_cast<int32_t>(n);
  }
  out.SetLength(got);
  return true;
}

bool ReadTextFileLines(TextLineCallback callback, const char16_t* path, void* user) {
  ReadHandle handle;
  struct stat st;
  if (!callback || !OpenForReading(path, handle, &st)) return false;
  IKwByteString pending;  // key files are read this way too: wiped when freed
  char piece[1024];
  // Whether the blank and control bytes after a line end are still being
  // skipped; this carries over into the next piece, so where the pieces
  // happen to split the file never changes the lines.
  bool skipping = false;
  for (;;) {
    ssize_t n = ReadSome(handle.fd, piece, sizeof piece);
    if (n < 0) {
      FailFromErrno();
      if (pending.length > 0) callback(pending.GetString(), pending.length, 1, user);
      SecureWipe(piece, sizeof piece);
      return false;
    }
    if (n == 0) break;
    int32_t i = 0;
    auto count = static_cast<int32_t>(n);
    while (i < count) {
      if (skipping) {
        while (i < count && static_cast<unsigned char>(piece[i]) <= 0x20) ++i;
        if (i == count) break;
        skipping = false;
      }
      int32_t start = i;
      while (i < count && piece[i] != '\r' && piece[i] != '\n') ++i;
      pending.AppendBytes(piece + start, i - start);
      if (i == count) break;
      skipping = true;
      ++i;
      if (!callback(pending.GetString(), pending.length, 0, user)) {
        SecureWipe(piece, sizeof piece);
        return true;
      }
      pending.Empty();
    }
  }
  if (pending.length > 0) callback(pending.GetString(), pending.length, 1, user);
  SecureWipe(piece, sizeof piece);
  return true;
}

}  // namespace qvn
