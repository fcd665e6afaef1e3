/*
 * Holds one outgoing packet with room before and after its payload, reusing the block while it is
 * large enough and wiping it before release.
 */
#include "ssh/ssh1/ssh1_packet_buffer.h"

#include <new>

#include "platform/secure_wipe.h"
#include "ssh/ssh1/ssh1_messages.h"

namespace qvn {

IKwSsh1PacketBuffer::~IKwSsh1PacketBuffer() { Free(); }

void IKwSsh1PacketBuffer::Free() {
  if (bytes) {
    // Wipes the full capacity, as a longer earlier packet may have left bytes beyond the current
    // length.
    SecureWipe(bytes, size_t(capacity));
    delete[] bytes;
  }
  bytes = nullptr;
  capacity = totalLength = payloadLength = 0;
}

uint8_t* IKwSsh1PacketBuffer::Allocate(int32_t payloadBytes) {
  if (payloadBytes < 0 || uint32_t(payloadBytes) > kSsh1MaxPacketLength) return nullptr;
  const int32_t total = kHeadroom + payloadBytes + kTrailer;
  if (total > capacity) {
    uint8_t* block = new (std::nothrow) uint8_t[size_t(total)];
    if (!block) return nullptr;
    // Freed only once the new block exists, so a failed allocation leaves the old packet intact.
    // Old contents are not carried over.
    Free();
    bytes = block;
    capacity = total;
  }
  totalLength = total;
  payloadLength = payloadBytes;
  return bytes + kHeadroom;
}

}  // namespace qvn
