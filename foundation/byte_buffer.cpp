/*
 * Holds raw bytes in one owned block; appending goes through Reserve, which swaps in a larger
 * block when the present one is too small. A failed allocation is reported through the return
 * value and leaves the old block in place.
 */
#include "foundation/byte_buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/secure_wipe.h"

namespace qvn {

IKwByteBuffer::IKwByteBuffer(IKwByteBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      length(std::exchange(other.length, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

IKwByteBuffer& IKwByteBuffer::operator=(IKwByteBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data = std::exchange(other.data, nullptr);
    length = std::exchange(other.length, 0);
    capacity = std::exchange(other.capacity, 0);
  }
  return *this;
}

uint8_t* IKwByteBuffer::Reserve(int32_t n) {
  if (n <= capacity) return data;
  // The upper bound keeps n + 63 within int32_t; the rounding then gives 64 for n = 64 and 128 for
  // n = 65.
  if (n < 0 || n > INT32_MAX - 63) return nullptr;
  int32_t rounded = (n + 63) / 64 * 64;
  auto* fresh = new (std::nothrow) uint8_t[static_cast<size_t>(rounded)];
  if (!fresh) return nullptr;
  if (data && length > 0) std::memcpy(fresh, data, static_cast<size_t>(length));
  SecureWipe(data, static_cast<size_t>(capacity));
  delete[] data;
  data = fresh;
  capacity = rounded;
  return data;
}

int IKwByteBuffer::AppendByte(uint8_t byte) { return Append(&byte, 1); }

// bytes must not point into this buffer: growing frees the old block before the copy.
int IKwByteBuffer::Append(const void* bytes, int32_t n) {
  if (n < 0 || (n > 0 && !bytes)) return 0;
  if (n > INT32_MAX - length) return 0;
  if (length + n > capacity && !Reserve(length + n)) return 0;
  if (n) std::memcpy(data + length, bytes, static_cast<size_t>(n));
  length += n;
  return 1;
}

void IKwByteBuffer::Free() {
  SecureWipe(data, static_cast<size_t>(capacity));
  delete[] data;
  data = nullptr;
  length = 0;
  capacity = 0;
}

}  // namespace qvn
