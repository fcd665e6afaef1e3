#pragma once
// SshWriter: appends SSH wire encodings to a byte record (payloads, key
// blobs, exchange-hash input). Big-endian integers; strings are a uint32
// length followed by the bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/byte_string.h"

namespace qvn {

class SshWriter {
 public:
  explicit SshWriter(IKwByteString& out) : out_(out) {}

  void PutByte(uint8_t value);
  void PutBool(bool value) { PutByte(value ? 1 : 0); }
  void PutUint32(uint32_t value);
  void PutUint64(uint64_t value);
  void PutBytes(const void* data, size_t n);
  void PutString(const void* data, size_t n);
  void PutString(std::string_view text) { PutString(text.data(), text.size()); }
  // An mpint from its unsigned big-endian magnitude: leading zero bytes are
  // dropped and a zero byte is added when the top bit is set.
  void PutMpintMagnitude(const uint8_t* data, size_t n);

  IKwByteString& bytes() { return out_; }

 private:
  IKwByteString& out_;
};

// Writes a big-endian uint32 into 4 bytes.
inline void StoreUint32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint32_t LoadUint32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace qvn
