#pragma once
// ByteFileReader: a file opened for reading and taken one byte at a time,
// for the token readers of known-hosts and key files. Reads are buffered;
// the buffer is wiped when the file is closed, since key files hold secrets.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/mem_block.h"

namespace qvn {

class ByteFileReader {
 public:
  ByteFileReader() = default;
  ~ByteFileReader() { Close(); }
  ByteFileReader(const ByteFileReader&) = delete;
  ByteFileReader& operator=(const ByteFileReader&) = delete;

  // Opens an existing file (UTF-16 path). False with the last error set:
  // ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing is there,
  // another code when it exists but cannot be opened.
  bool Open(const char16_t* path);
  bool OpenNative(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The next byte, or -1 at the end of the file. After a read error every
  // call gives -1 and failed() is true.
  int Next();
  // Reads the rest of the file into `out` (wiped when it is freed). False
  // on a read error, or when the file holds `limit` bytes or more.
  bool ReadAll(IKwMemBlock& out, size_t& length, size_t limit);

  // A read error happened (or a reader gave up on the content): what was
  // read must not be taken for the whole file.
  bool failed() const { return failed_; }
  void MarkFailed() { failed_ = true; }

 private:
  bool Fill();

  int fd_ = -1;
  bool failed_ = false;
  bool atEnd_ = false;
  size_t pos_ = 0;
  size_t end_ = 0;
  uint8_t buffer_[4096];
};

}  // namespace qvn
