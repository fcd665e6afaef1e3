/*
 * Walks a byte range with all reads going through ReadBytes, the one place that checks the
 * remaining length and advances the position. Results given as pointers or string_views refer to
 * the caller's input, which must outlive them; only the std::string form copies. After a failure
 * even a read of zero bytes fails.
 */
#include "ssh/codec/ssh_reader.h"

namespace qvn {

bool SshReader::ReadBytes(size_t n, const uint8_t*& out) {
  // Comparing n with the bytes left, rather than advancing first, means a huge length cannot wrap
  // the pointer.
  if (!ok_ || n > left_) return Fail();
  out = pos_;
  pos_ += n;
  left_ -= n;
  return true;
}

bool SshReader::Skip(size_t n) {
  const uint8_t* ignored;
  return ReadBytes(n, ignored);
}

bool SshReader::ReadByte(uint8_t& out) {
  const uint8_t* p;
  if (!ReadBytes(1, p)) return false;
  out = p[0];
  return true;
}

bool SshReader::ReadBool(bool& out) {
  uint8_t b;
  if (!ReadByte(b)) return false;
  out = b != 0;
  return true;
}

bool SshReader::ReadUint32(uint32_t& out) {
  const uint8_t* p;
  if (!ReadBytes(4, p)) return false;
  out = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  return true;
}

bool SshReader::ReadUint64(uint64_t& out) {
  uint32_t hi, lo;
  // The || fixes the order, high half first, and skips the second read when the first fails.
  if (!ReadUint32(hi) || !ReadUint32(lo)) return false;
  out = (uint64_t{hi} << 32) | lo;
  return true;
}

bool SshReader::ReadString(const uint8_t*& data, uint32_t& length) {
  uint32_t n;
  if (!ReadUint32(n)) return false;
  // A length of 5 with only 3 bytes left fails here, and the length output stays unset.
  if (!ReadBytes(n, data)) return false;
  length = n;
  return true;
}

bool SshReader::ReadString(std::string_view& out) {
  const uint8_t* data;
  uint32_t n;
  if (!ReadString(data, n)) return false;
  out = std::string_view(reinterpret_cast<const char*>(data), n);
  return true;
}

bool SshReader::ReadString(std::string& out) {
  std::string_view view;
  if (!ReadString(view)) return false;
  out.assign(view);
  return true;
}

bool SshReader::ReadCString(std::string_view& out) {
  std::string_view view;
  if (!ReadString(view)) return false;
  if (view.find('\0') != std::string_view::npos) return Fail();
  out = view;
  return true;
}

}  // namespace qvn
