#include "foundation/mem_block.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/secure_wipe.h"

namespace qvn {

IKwMemBlock::IKwMemBlock(IKwMemBlock&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)) {}

IKwMemBlock& IKwMemBlock::operator=(IKwMemBlock&& other) noexcept {
  if (this != &other) {
    Free();
    data = std::exchange(other.data, nullptr);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

uint8_t* IKwMemBlock::Resize(int32_t keep, int32_t n) {
  // No request for a negative size is meaningful, and a block whose size is
  // negative holds nothing: neither may hand out a pointer as if it had bytes.
  if (n < 0) return nullptr;
  if (size >= 0 && n <= size) return data;
  auto* fresh = new (std::nothrow) uint8_t[static_cast<size_t>(n)];
  if (!fresh) return nullptr;
  if (data && size > 0) {
    // A negative size holds nothing to hand over.
    int32_t copy = keep < 0 ? size : std::min(keep, size);
    if (copy > 0) std::memcpy(fresh, data, static_cast<size_t>(copy));
  }
  Free();
  data = fresh;
  size = n;
  return data;
}

void IKwMemBlock::Free() {
  if (data && size > 0) SecureWipe(data, static_cast<size_t>(size));
  delete[] data;
  data = nullptr;
  size = 0;
}

uint8_t* GetBlobData(IKwBlob& blob, int32_t* outCount) {
  if (outCount) *outCount = blob.count;
  if (blob.count <= 0) return nullptr;
  if (blob.block.size < 0) {
    blob.block.Free();
    blob.block.data = new uint8_t[1];
    blob.block.size = 0;
  }
  // Never hand out more than the block holds.
  if (blob.count > blob.block.size) return nullptr;
  return blob.block.data;
}

}  // namespace qvn
