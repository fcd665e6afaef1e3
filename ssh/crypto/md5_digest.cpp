/*
 * Hashes a byte range with MD5, taking a null pointer as empty input whatever the length.
 */
#include "ssh/crypto/md5_digest.h"

#include <openssl/md5.h>

namespace qvn {

void ComputeMd5Digest(uint8_t (&out)[16], const void* data, size_t length) {
  static const uint8_t kNothing = 0;
  MD5(data ? static_cast<const uint8_t*>(data) : &kNothing, data ? length : 0, out);
}

}  // namespace qvn
