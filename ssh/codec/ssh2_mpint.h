#pragma once
// SSH mpints (RFC 4251) of non-negative numbers: zero as length 0,
// otherwise the big-endian magnitude with one leading 0x00 only when its top
// bit is set.

#include <cstddef>
#include <cstdint>

#include <openssl/bn.h>

#include "foundation/mem_block.h"

namespace qvn {

// Grows the block as needed (keeping what it holds) and moves the offset
// past the number. False when no block can be had.
bool AppendSsh2Mpint(IKwMemBlock& block, int32_t& offset, const BIGNUM* number);

// The room WriteSsh2Mpint needs: the number's bytes plus 5.
size_t Ssh2MpintBufferSize(const BIGNUM* number);

// Writes the mpint into a buffer of bufferSize bytes (Ssh2MpintBufferSize).
// Returns 1 when the leading zero byte was written, so the encoding fills
// the buffer, 0 when it was not (the encoding is one byte shorter), and -1
// when the buffer is too small or there is no number.
int WriteSsh2Mpint(size_t bufferSize, uint8_t* out, const BIGNUM* number);

}  // namespace qvn
