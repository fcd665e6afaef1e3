#pragma once
// ComputeMd5Digest: the MD5 digest of a byte range in one call (cache keys
// of the Login Agent, key-file pass-phrase derivations).

#include <cstddef>
#include <cstdint>

namespace qvn {

void ComputeMd5Digest(uint8_t (&out)[16], const void* data, size_t length);

}  // namespace qvn
