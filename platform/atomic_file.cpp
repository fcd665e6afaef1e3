#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Only the name's uniqueness depends on it, and O_EXCL guards that.
    static unsigned counter = 0;
    unsigned v = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (auto& b : bytes) b = static_cast<unsigned char>(v >>= 3);
  }
  char out[sizeof bytes * 2 + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(out + 2 * i, 3, "%02x", bytes[i]);
  return out;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const std::string& path, FileAccess access) {
  Abandon();
  failed_ = false;
  if (path.empty() || path.back() == '/') {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // A file the user made read-only stays as it is, though its folder would
  // let a new file be renamed over it.
  if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string base = NameOfPath(path);
  std::string folder = FolderOfPath(path);
  mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + "/." + base + ".tmp-" + RandomSuffix();
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // A file replaced in the default way keeps the permissions its owner
      // gave it; an owner-only file is always 0600, however it was before.
      struct stat old;
      if (access == FileAccess::Default && stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        fchmod(fd, old.st_mode & 0777);
      }
      fd_ = fd;
      target_ = path;
      temp_ = temp;
      return true;
    }
    if (errno == ENOENT || errno == ENOTDIR) {
      SetLastError(ERROR_PATH_NOT_FOUND);  // the folder is not there
      return false;
    }
    if (errno != EEXIST) return FailFromErrno();
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return FailFromErrno();
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0 || failed_) {
    if (!failed_) SetLastError(ERROR_INVALID_HANDLE);
    Abandon();
    return false;
  }
  bool ok = fsync(fd_) == 0 || FailFromErrno();
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && ok) ok = FailFromErrno();
  if (ok && rename(temp_.c_str(), target_.c_str()) != 0) ok = FailFromErrno();
  if (!ok) {
    unlink(temp_.c_str());
  } else {
    // Make the rename itself durable; a failure here loses nothing.
    int dir = open(FolderOfPath(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  temp_.clear();
  target_.clear();
  return ok;
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
  target_.clear();
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, FileAccess access) {
  AtomicFileWriter writer;
  if (!writer.Open(path, access)) return false;
  if (size > 0 && !writer.Write(data, size)) return false;
  return writer.Commit();
}

}  // namespace qvn
