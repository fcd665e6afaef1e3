#pragma once
// InputCursor: takes a fuzz input apart from its front: flag bytes, 2-byte
// big-endian lengths, byte runs, the rest. A short input gives zeros and
// empty runs. Seeds are then easy to write by hand or by script: a flag
// byte, a length, a captured reply.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvn::fuzz {

class InputCursor {
 public:
  InputCursor(const uint8_t* data, size_t size) : data_(data), left_(size) {}

  uint8_t TakeByte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  uint16_t TakeUint16() {
    uint16_t high = TakeByte();
    return static_cast<uint16_t>(high << 8 | TakeByte());
  }
  // Up to n bytes, in a block of their own size (the address checker then
  // sees a read past them).
  std::vector<uint8_t> TakeBytes(size_t n) {
    if (n > left_) n = left_;
    std::vector<uint8_t> out(data_, data_ + n);
    data_ += n;
    left_ -= n;
    return out;
  }
  std::vector<uint8_t> TakeRest() { return TakeBytes(left_); }
  std::string TakeRestAsString() {
    std::string out(reinterpret_cast<const char*>(data_), left_);
    data_ += left_;
    left_ = 0;
    return out;
  }
  size_t remaining() const { return left_; }

 private:
  const uint8_t* data_;
  size_t left_;
};

}  // namespace qvn::fuzz
