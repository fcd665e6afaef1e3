#pragma once
// IKwSsh2PacketBuffer: one outgoing SSH2 packet under construction, built in
// place. Offsets 0-4 are kept free for packet_length and padding_length, the
// payload starts at offset 5, and the block keeps 48 spare bytes behind the
// payload so that padding and MAC need no second block in the common case.
// Packets can carry passwords, so old blocks are wiped when replaced or freed.

#include <cstdint>

namespace qvn {

struct IKwSsh2PacketBuffer {
  static constexpr int32_t kHeader = 5;
  static constexpr int32_t kSpare = 48;

  uint8_t* bytes = nullptr;
  int32_t capacity = 0;
  // 5 + payload length while the payload is written; the whole packet
  // (header, payload, padding) once padding is appended.
  int32_t length = 0;
  int32_t payloadLength = 0;

  IKwSsh2PacketBuffer() = default;
  ~IKwSsh2PacketBuffer();
  IKwSsh2PacketBuffer(const IKwSsh2PacketBuffer&) = delete;
  IKwSsh2PacketBuffer& operator=(const IKwSsh2PacketBuffer&) = delete;
  IKwSsh2PacketBuffer(IKwSsh2PacketBuffer&& other) noexcept;
  IKwSsh2PacketBuffer& operator=(IKwSsh2PacketBuffer&& other) noexcept;

  // Room for a payload of n bytes plus the spare bytes; the length becomes
  // 5 + n. A larger block replaces the old one without copying, so this is
  // called before the payload is written. Returns the payload (bytes + 5), or
  // an empty pointer for a negative or impossible size.
  uint8_t* Allocate(int32_t payloadBytes);
  // Grows the payload by n bytes, keeping what was written; returns the n new
  // bytes or an empty pointer when the size is impossible.
  uint8_t* Extend(int32_t n);
  // Appends n padding bytes behind the payload and records n in byte 4;
  // returns the padding area.
  uint8_t* AppendPadding(int32_t n);
  // Writes packet_length (length - 4) and makes room for macLength bytes
  // behind the packet; returns the packet start and its length with the MAC
  // in *total.
  uint8_t* Finish(int32_t* total, int32_t macLength);

  uint8_t* payload() { return bytes ? bytes + kHeader : nullptr; }
  void Free();

 private:
  // At least n bytes; keep bytes of the old block are copied.
  bool Reserve(int32_t n, int32_t keep);
};

}  // namespace qvn
