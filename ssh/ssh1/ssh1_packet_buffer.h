#pragma once
// IKwSsh1PacketBuffer: one outgoing SSH1 packet under construction, built
// in place. The payload (message number first) starts at offset 12, which
// leaves room for the length word and up to 8 padding bytes in front; 4
// bytes behind it take the CRC. Packets can carry passwords, so old blocks
// are wiped when replaced or freed.

#include <cstdint>

namespace qvn {

struct IKwSsh1PacketBuffer {
  static constexpr int32_t kHeadroom = 12;
  static constexpr int32_t kTrailer = 4;

  uint8_t* bytes = nullptr;
  int32_t capacity = 0;
  int32_t totalLength = 0;  // 12 + payload + 4
  int32_t payloadLength = 0;

  IKwSsh1PacketBuffer() = default;
  ~IKwSsh1PacketBuffer();
  IKwSsh1PacketBuffer(const IKwSsh1PacketBuffer&) = delete;
  IKwSsh1PacketBuffer& operator=(const IKwSsh1PacketBuffer&) = delete;

  // Room for a payload of n bytes; a new block drops the old content.
  // Returns the payload start, or an empty pointer for an impossible size.
  uint8_t* Allocate(int32_t payloadBytes);
  uint8_t* payload() { return bytes ? bytes + kHeadroom : nullptr; }
  void Free();
};

}  // namespace qvn
