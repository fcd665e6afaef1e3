#pragma once
// IKwMemBlock: a bare heap block with its size, for packets and key blobs.
// A negative size marks a block that is not usable yet. IKwBlob is the
// common record shape of a block followed by the count of bytes in use.

#include <cstdint>

namespace qvn {

struct IKwMemBlock {
  uint8_t* data = nullptr;
  int32_t size = 0;

  IKwMemBlock() = default;
  ~IKwMemBlock() { Free(); }
  IKwMemBlock(const IKwMemBlock&) = delete;
  IKwMemBlock& operator=(const IKwMemBlock&) = delete;
  IKwMemBlock(IKwMemBlock&& other) noexcept;
  IKwMemBlock& operator=(IKwMemBlock&& other) noexcept;

  // At least n bytes. keep: 0 copies nothing, > 0 the first min(keep, size)
  // bytes, < 0 all of them. An empty pointer (no change) when the allocation
  // fails or n is negative. The old block is wiped before it is freed.
  uint8_t* Resize(int32_t keep, int32_t n);
  void Free();
};

struct IKwBlob {
  IKwMemBlock block;
  int32_t count = 0;
};

// The data of a blob, its count in *outCount when given; an empty pointer
// when the count is 0 or less, or when the block does not hold that many bytes.
uint8_t* GetBlobData(IKwBlob& blob, int32_t* outCount);

}  // namespace qvn
