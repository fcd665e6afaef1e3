/*
 * Appends wire encodings to a record it only refers to, so that record must outlive the writer.
 * Compound values are put together from the byte, uint32 and raw-bytes calls.
 */
#include "ssh/codec/ssh_writer.h"

#include <stdexcept>

namespace qvn {

void SshWriter::PutByte(uint8_t value) { out_.AppendBytes(&value, 1); }

void SshWriter::PutUint32(uint32_t value) {
  uint8_t b[4];
  StoreUint32(b, value);
  out_.AppendBytes(b, 4);
}

void SshWriter::PutUint64(uint64_t value) {
  PutUint32(static_cast<uint32_t>(value >> 32));
  PutUint32(static_cast<uint32_t>(value));
}

void SshWriter::PutBytes(const void* data, size_t n) {
  // Measured against the room left below INT32_MAX, which also makes the narrowing cast below
  // lossless.
  if (n > static_cast<size_t>(INT32_MAX - out_.length)) throw std::length_error("SSH data too long");
  out_.AppendBytes(data, static_cast<int32_t>(n));
}

void SshWriter::PutString(const void* data, size_t n) {
  if (n > UINT32_MAX) throw std::length_error("SSH string too long");
  PutUint32(static_cast<uint32_t>(n));
  PutBytes(data, n);
}

void SshWriter::PutMpintMagnitude(const uint8_t* data, size_t n) {
  while (n > 0 && data[0] == 0) {
    ++data;
    --n;
  }
  // The magnitude 00 80 is stored as length 2 with bytes 00 80, and 00 7F as length 1 with 7F.
  bool pad = n > 0 && (data[0] & 0x80);
  PutUint32(static_cast<uint32_t>(n + (pad ? 1 : 0)));
  if (pad) PutByte(0);
  PutBytes(data, n);
}

}  // namespace qvn
