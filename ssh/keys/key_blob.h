#pragma once
// The Login Agent blob of a private key: a tag byte (1 RSA, 2 DSA), then per
// number a uint32 byte count and the unsigned big-endian magnitude (count 0
// for a zero or missing number). RSA holds n, e, d, iqmp, p, q; DSA p, q, g,
// y, x.

#include <cstddef>
#include <cstdint>

#include "foundation/mem_block.h"
#include "ssh/crypto/key_component.h"

namespace qvn {

inline constexpr uint8_t kKeyBlobTagRsa = 1;
inline constexpr uint8_t kKeyBlobTagDsa = 2;

// Writes the blob into `out` (grown when smaller than needed); gives the
// total length, 0 when no block can be had.
int32_t EncodeKeyBlob(IKwMemBlock& out, uint8_t tag, const BIGNUM* const* numbers, int count);

// Reads `stringCount` strings (uint32 length, bytes) into the components
// that `slotPerString` names, after clearing all `slotCount` components.
// Fails when a string or its length field runs past the data: a truncated
// blob never yields a key with numbers missing. Bytes after the last string
// are ignored.
bool SplitKeyBlobStrings(int slotCount, const uint8_t* bytes, size_t length, KeyComponent* out,
                         const int* slotPerString, int stringCount);

}  // namespace qvn
