/*
 * Builds one packet in a single owned block, so that header, payload, padding and MAC lie next to
 * each other. The order is Allocate, then Extend as needed, AppendPadding and Finish; an Extend
 * after the padding would put payload bytes behind it. Each of these steps may replace the block
 * through Reserve, so pointers returned by earlier steps must not be used after a later one.
 */
#include "ssh/codec/ssh2_packet_buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/secure_wipe.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {
// Far above any packet the transport accepts or builds; keeps every size
// computation inside int32.
constexpr int32_t kMaxBlock = 0x4000000;
}  // namespace

IKwSsh2PacketBuffer::~IKwSsh2PacketBuffer() { Free(); }

// The source ends up with a null block, so its destructor has nothing to free.
IKwSsh2PacketBuffer::IKwSsh2PacketBuffer(IKwSsh2PacketBuffer&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)),
      capacity(std::exchange(other.capacity, 0)),
      length(std::exchange(other.length, 0)),
      payloadLength(std::exchange(other.payloadLength, 0)) {}

IKwSsh2PacketBuffer& IKwSsh2PacketBuffer::operator=(IKwSsh2PacketBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    bytes = std::exchange(other.bytes, nullptr);
    capacity = std::exchange(other.capacity, 0);
    length = std::exchange(other.length, 0);
    payloadLength = std::exchange(other.payloadLength, 0);
  }
  return *this;
}

void IKwSsh2PacketBuffer::Free() {
  if (bytes) {
    // The whole capacity is wiped, not just length, since a short packet built in a reused block
    // leaves the tail of a longer one behind it.
    SecureWipe(bytes, static_cast<size_t>(capacity));
    delete[] bytes;
  }
  bytes = nullptr;
  capacity = length = payloadLength = 0;
}

bool IKwSsh2PacketBuffer::Reserve(int32_t n, int32_t keep) {
  if (n <= capacity) return true;
  if (n > kMaxBlock) return false;
  uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(n)];
  if (!block) return false;
  if (bytes) {
    if (keep > 0) std::memcpy(block, bytes, static_cast<size_t>(keep));
    SecureWipe(bytes, static_cast<size_t>(capacity));
    delete[] bytes;
  }
  bytes = block;
  capacity = n;
  return true;
}

uint8_t* IKwSsh2PacketBuffer::Allocate(int32_t payloadBytes) {
  if (payloadBytes < 0 || payloadBytes > kMaxBlock - kHeader - kSpare) return nullptr;
  if (!Reserve(kHeader + payloadBytes + kSpare, 0)) return nullptr;
  payloadLength = payloadBytes;
  length = kHeader + payloadBytes;
  return bytes + kHeader;
}

uint8_t* IKwSsh2PacketBuffer::Extend(int32_t n) {
  // A length below the header size means Allocate has not run. Subtracting from kMaxBlock avoids
  // the overflow that length + n could cause.
  if (n < 0 || length < kHeader || n > kMaxBlock - length - kSpare) return nullptr;
  if (!Reserve(length + n + kSpare, length)) return nullptr;
  uint8_t* added = bytes + length;
  length += n;
  payloadLength += n;
  return added;
}

uint8_t* IKwSsh2PacketBuffer::AppendPadding(int32_t n) {
  // The count has to fit the single padding_length byte.
  if (n < 0 || n > 255 || length < kHeader || n > kMaxBlock - length - kSpare) return nullptr;
  if (!Reserve(length + n + kSpare, length)) return nullptr;
  uint8_t* padding = bytes + length;
  bytes[4] = static_cast<uint8_t>(n);
  // payloadLength stays as it is, so it still tells where the padding begins. The caller fills the
  // padding bytes.
  length += n;
  return padding;
}

uint8_t* IKwSsh2PacketBuffer::Finish(int32_t* total, int32_t macLength) {
  if (!bytes || length < kHeader || macLength < 0 || macLength > kMaxBlock - length) return nullptr;
  if (!Reserve(length + macLength, length)) return nullptr;
  // packet_length leaves out its own 4 bytes and the MAC: a payload of 10 with 17 padding bytes
  // makes length 32 and stores 28.
  StoreUint32(bytes, static_cast<uint32_t>(length - 4));
  if (total) *total = length + macLength;
  return bytes;
}

}  // namespace qvn
