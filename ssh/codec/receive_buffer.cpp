/*
 * Holds unread bytes in one heap block between start_ and end_: incoming data is added at end_,
 * and taking data advances start_. Reserve must come before Receive, because Receive fills only
 * the room between end_ and capacity_ and does not grow the block.
 */
#include "ssh/codec/receive_buffer.h"

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"

namespace qvn {

IKwReceiveBuffer::~IKwReceiveBuffer() {
  if (block_) {
    SecureWipe(block_, capacity_);
    delete[] block_;
  }
}

bool IKwReceiveBuffer::Reserve(size_t need) {
  const size_t have = end_ - start_;
  // With nothing buffered, going back to 0 regains the whole block without a move.
  if (have == 0) start_ = end_ = 0;
  if (block_ && capacity_ - start_ >= need) return true;
  if (block_ && capacity_ >= need) {
    std::memmove(block_, block_ + start_, have);
  } else {
    // With an initial size of 100 and a growth of 50, a first need of 100 allocates 100 bytes and
    // a need of 101 allocates 151.
    const size_t size = need > initialSize_ ? need + growth_ : initialSize_;
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (!block) return false;
    if (block_) {
      std::memcpy(block, block_ + start_, have);
      SecureWipe(block_, capacity_);
      delete[] block_;
    }
    block_ = block;
    capacity_ = size;
  }
  start_ = 0;
  end_ = have;
  return true;
}

bool IKwReceiveBuffer::Append(const uint8_t* data, size_t n) {
  // The need counts from the first unread byte, so what is already buffered has to be included.
  if (!Reserve(Available() + n)) return false;
  if (n) std::memcpy(block_ + end_, data, n);
  end_ += n;
  return true;
}

size_t IKwReceiveBuffer::Take(uint8_t* out, size_t n) {
  const size_t take = n < Available() ? n : Available();
  if (take) std::memcpy(out, block_ + start_, take);
  start_ += take;
  return take;
}

IoResult IKwReceiveBuffer::Receive(SharedSocket& socket) {
  IoResult got = ReceiveSome(socket, block_ + end_, capacity_ - end_, Deadline::Never());
  end_ += got.bytes;
  return got;
}

IoResult IKwReceiveBuffer::Receive(SharedSocket& socket, ReplyPoller& poller) {
  IoResult got = poller.ReceiveSome(socket, block_ + end_, capacity_ - end_);
  end_ += got.bytes;
  return got;
}

}  // namespace qvn
