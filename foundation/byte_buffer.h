#pragma once
// IKwByteBuffer: binary data without a terminator whose capacity grows in
// steps of 64 bytes (proxy handshakes, Login Agent identity lists). The data
// is wiped when it is freed or moved to a larger block.

#include <cstdint>

namespace qvn {

struct IKwByteBuffer {
  uint8_t* data = nullptr;
  int32_t length = 0;
  int32_t capacity = 0;

  IKwByteBuffer() = default;
  ~IKwByteBuffer() { Free(); }
  IKwByteBuffer(const IKwByteBuffer&) = delete;
  IKwByteBuffer& operator=(const IKwByteBuffer&) = delete;
  IKwByteBuffer(IKwByteBuffer&& other) noexcept;
  IKwByteBuffer& operator=(IKwByteBuffer&& other) noexcept;

  // Room for n bytes; an empty pointer (content unchanged) when the
  // allocation fails.
  uint8_t* Reserve(int32_t n);
  int AppendByte(uint8_t byte);
  int Append(const void* bytes, int32_t n);
  void Free();
};

}  // namespace qvn
