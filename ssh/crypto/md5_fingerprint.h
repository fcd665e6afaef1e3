#pragma once
// FormatMd5Fingerprint: the 16 bytes of an MD5 digest as lower-case hex
// pairs joined by ":" (47 characters), the form in which host keys and
// Login Agent entries are shown.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"

namespace qvn {

inline constexpr int32_t kMd5FingerprintLength = 47;

void FormatMd5Fingerprint(IKwByteString& out, const uint8_t (&digest)[16]);
void FormatMd5Fingerprint(IKwWideString& out, const uint8_t (&digest)[16]);

// The fingerprint of a byte range: MD5 over it, formatted as above.
void FormatMd5FingerprintOf(IKwByteString& out, const uint8_t* data, size_t length);

}  // namespace qvn
