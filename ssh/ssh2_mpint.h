#pragma once
// AppendSsh2Mpint: an SSH mpint (RFC 4251) written into a growing block at
// an offset: zero as length 0, otherwise the big-endian magnitude with one
// leading 0x00 only when its top bit is set.

#include <cstdint>

#include <openssl/bn.h>

#include "foundation/mem_block.h"

namespace qvn {

// Grows the block as needed (keeping what it holds) and moves the offset
// past the number. False when no block can be had.
bool AppendSsh2Mpint(IKwMemBlock& block, int32_t& offset, const BIGNUM* number);

}  // namespace qvn
