#pragma once
// IKwPaddingPool: random padding for outgoing packets, drawn from a block
// fetched a page at a time: one call into the generator serves a few
// hundred packets instead of one (each call costs the library a parameter
// look-up and a getpid()). What is handed out is wiped from the pool, and
// the pool is wiped when it goes or is cleared.

#include <cstddef>
#include <cstdint>

namespace qvn {

class IKwPaddingPool {
 public:
  IKwPaddingPool() = default;
  ~IKwPaddingPool();
  IKwPaddingPool(const IKwPaddingPool&) = delete;
  IKwPaddingPool& operator=(const IKwPaddingPool&) = delete;

  // `n` random bytes into `out` (0 to the pool's size); false when the
  // generator failed or `n` is out of range.
  bool Take(uint8_t* out, int32_t n);
  // Drops what is left (wiped); the next Take refills.
  void Clear();

 private:
  static constexpr size_t kSize = 4096;
  uint8_t pool_[kSize];
  size_t left_ = 0;
};

}  // namespace qvn
