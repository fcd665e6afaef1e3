#pragma once
// SshReader: the one bounded reader for SSH wire data and key blobs. Every
// parse of bytes that came from the network or a file goes through it; a
// read past the end fails, and the first failure sticks, so a sequence of
// reads can be checked once at the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvn {

class SshReader {
 public:
  SshReader(const void* data, size_t size)
      : pos_(static_cast<const uint8_t*>(data)), left_(data ? size : 0) {}

  bool ReadByte(uint8_t& out);
  bool ReadBool(bool& out);
  bool ReadUint32(uint32_t& out);
  bool ReadUint64(uint64_t& out);
  // n raw bytes, as a view into the input.
  bool ReadBytes(size_t n, const uint8_t*& out);
  // An SSH string (uint32 length + bytes), as a view into the input.
  bool ReadString(const uint8_t*& data, uint32_t& length);
  bool ReadString(std::string_view& out);
  bool ReadString(std::string& out);
  // An SSH string used as text that becomes a C string, a host name or an
  // address to compare: one holding a zero byte fails the read, as the text
  // before the zero would otherwise stand for the whole.
  bool ReadCString(std::string_view& out);
  bool Skip(size_t n);

  size_t Remaining() const { return ok_ ? left_ : 0; }
  const uint8_t* Position() const { return pos_; }
  bool ok() const { return ok_; }
  // Marks the input as malformed (a field held a value the caller rejects).
  bool Fail() { ok_ = false; left_ = 0; return false; }

 private:
  const uint8_t* pos_;
  size_t left_;
  bool ok_ = true;
};

}  // namespace qvn
