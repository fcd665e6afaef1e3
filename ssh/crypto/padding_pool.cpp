/*
 * Serves random bytes from the unused tail of a block, refilling the whole block when the tail is
 * shorter than the request.
 */
#include "ssh/crypto/padding_pool.h"

#include <cstring>

#include "platform/secure_wipe.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

IKwPaddingPool::~IKwPaddingPool() { SecureWipe(pool_, sizeof(pool_)); }

bool IKwPaddingPool::Take(uint8_t* out, int32_t n) {
  if (n <= 0 || size_t(n) > kSize) return n == 0;
  if (left_ < size_t(n)) {
    if (GenerateRandomBytes(int32_t(kSize), pool_) != int32_t(kSize)) {
      left_ = 0;
      return false;
    }
    left_ = kSize;
  }
  // left_ measures that tail: with 4000 bytes left, the next ones start at offset 96.
  uint8_t* from = pool_ + (kSize - left_);
  std::memcpy(out, from, size_t(n));
  SecureWipe(from, size_t(n));
  left_ -= size_t(n);
  return true;
}

void IKwPaddingPool::Clear() {
  SecureWipe(pool_, sizeof(pool_));
  left_ = 0;
}

}  // namespace qvn
