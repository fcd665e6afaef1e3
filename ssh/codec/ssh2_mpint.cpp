/*
 * Encodes OpenSSL big numbers as SSH mpints, either into a growing block at a moving offset or
 * into a caller's buffer of fixed size. Both writers store the length first, then the optional
 * zero byte, then the magnitude.
 */
#include "ssh/codec/ssh2_mpint.h"

#include <climits>

#include "ssh/codec/ssh_writer.h"

namespace qvn {

bool AppendSsh2Mpint(IKwMemBlock& block, int32_t& offset, const BIGNUM* number) {
  int bytes = number ? BN_num_bytes(number) : 0;
  // A top bit set in the first byte needs a zero byte so it does not read
  // as negative.
  bool pad = bytes > 0 && BN_num_bits(number) % 8 == 0;
  int64_t length = bytes + (pad ? 1 : 0);
  // Summed in 64 bits, so an offset near INT32_MAX is refused below instead of overflowing.
  int64_t end = int64_t{offset} + 4 + length;
  if (offset < 0 || end > INT32_MAX) return false;
  if (block.size < end && !block.Resize(offset, static_cast<int32_t>(end))) return false;
  uint8_t* p = block.data + offset;
  StoreUint32(p, static_cast<uint32_t>(length));
  p += 4;
  if (pad) *p++ = 0;
  if (bytes > 0) BN_bn2bin(number, p);
  offset = static_cast<int32_t>(end);
  return true;
}

size_t Ssh2MpintBufferSize(const BIGNUM* number) {
  return number ? size_t(BN_num_bytes(number)) + 5 : 0;
}

int WriteSsh2Mpint(size_t bufferSize, uint8_t* out, const BIGNUM* number) {
  if (!out || !number || BN_is_negative(number)) return -1;
  size_t bytes = size_t(BN_num_bytes(number));
  if (bufferSize < bytes + 5 || bytes > 0x7FFFFFFF) return -1;
  // The top bit is set when the bit count is a multiple of 8: 255 has 8 bits and becomes length 2
  // with bytes 00 FF, while 127 has 7 and becomes length 1.
  bool pad = bytes > 0 && BN_num_bits(number) % 8 == 0;
  StoreUint32(out, static_cast<uint32_t>(bytes + (pad ? 1 : 0)));
  uint8_t* p = out + 4;
  if (pad) *p++ = 0;
  if (bytes > 0) BN_bn2bin(number, p);
  return pad ? 1 : 0;
}

}  // namespace qvn
