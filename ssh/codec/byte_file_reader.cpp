/*
 * Serves a file's bytes from a fixed buffer in which the range from pos_ to end_ is still unread.
 * Next and ReadAll both drain that range and call Fill once it is empty, so they can be mixed on
 * one open file. End of file and read errors are kept in separate flags; either one stops Fill
 * from reading again until OpenNative resets them.
 */
#include "ssh/codec/byte_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/secure_wipe.h"
#include "platform/win_error.h"

namespace qvn {

bool ByteFileReader::Open(const char16_t* path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return OpenNative(NativePath(path));
}

bool ByteFileReader::OpenNative(const std::string& path) {
  Close();
  failed_ = false;
  atEnd_ = false;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    SetLastError(WinErrorFromErrno(errno));
    return false;
  }
  return true;
}

void ByteFileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  SecureWipe(buffer_, end_);
  pos_ = end_ = 0;
}

bool ByteFileReader::Fill() {
  if (fd_ < 0 || failed_ || atEnd_) return false;
  // A shorter read would leave old bytes behind its own, outside the range that the next wipe
  // covers.
  SecureWipe(buffer_, end_);
  pos_ = end_ = 0;
  for (;;) {
    ssize_t n = ::read(fd_, buffer_, sizeof(buffer_));
    if (n > 0) {
      end_ = static_cast<size_t>(n);
      return true;
    }
    if (n == 0) {
      atEnd_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    SetLastError(WinErrorFromErrno(errno));
    failed_ = true;
    return false;
  }
}

bool ByteFileReader::ReadAll(IKwMemBlock& out, size_t& length, size_t limit) {
  length = 0;
  if (limit > INT32_MAX) limit = INT32_MAX;
  for (;;) {
    if (pos_ == end_ && !Fill()) return !failed_;
    size_t n = end_ - pos_;
    // The limit itself is already too much: with a limit of 100, a file of 99 bytes passes and one
    // of 100 fails.
    if (length + n >= limit) return false;
    if (static_cast<size_t>(out.size) < length + n) {
      size_t grow = std::max(length + n, static_cast<size_t>(out.size) * 2);
      if (!out.Resize(static_cast<int32_t>(length), static_cast<int32_t>(std::min(grow, limit)))) return false;
    }
    std::memcpy(out.data + length, buffer_ + pos_, n);
    length += n;
    pos_ = end_;
  }
}

int ByteFileReader::Next() {
  if (pos_ == end_ && !Fill()) return -1;
  return buffer_[pos_++];
}

}  // namespace qvn
