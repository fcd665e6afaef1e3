/*
 * Moves gateway data to a local socket without blocking: DeliverToLocal writes directly while the
 * ring is empty and queues the rest, and FlushQueue later drains the ring in order. Both hold
 * queueLock_, so their writes cannot interleave. Bytes written add to a counter that TakeDelivered
 * hands out and clears. A failed write sets localWriteFailed_, which is never cleared, and later
 * data is dropped.
 */
#include "ssh/session/local_connection.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/secure_wipe.h"

namespace qvn {

namespace {

// A write that never blocks: the bytes the socket took, 0 when it is full,
// -1 when it failed.
ssize_t WriteSome(const SharedSocket& s, const uint8_t* data, size_t n) {
  for (;;) {
    ssize_t w = ::send(s.fd(), data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (w >= 0) return w;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

}  // namespace

IKwLocalConnection::IKwLocalConnection(uint32_t queueCapacity) : capacity_(queueCapacity) {}

IKwLocalConnection::~IKwLocalConnection() {
  if (queue_) {
    // Wiped over the full capacity, not just the queued part: bytes already sent stay in the ring
    // after the indexes move on.
    SecureWipe(queue_, capacity_);
    delete[] queue_;
  }
}

bool IKwLocalConnection::AppendToQueue(const uint8_t* data, uint32_t n) {
  if (!queue_) {
    queue_ = new (std::nothrow) uint8_t[capacity_];
    if (!queue_) return false;
  }
  // Written as a subtraction so that a large n cannot overflow a sum. The data is stored whole or
  // not at all.
  if (n > capacity_ - queueLength_) return false;
  // Example: capacity 10, start 7 and length 2 give end 9; for n = 4, one byte goes to index 9 and
  // three go to index 0 onwards.
  uint32_t end = (queueStart_ + queueLength_) % capacity_;
  uint32_t first = n < capacity_ - end ? n : capacity_ - end;
  std::memcpy(queue_ + end, data, first);
  if (n > first) std::memcpy(queue_, data + first, n - first);
  queueLength_ += n;
  return true;
}

void IKwLocalConnection::DeliverToLocal(const uint8_t* data, uint32_t n) {
  if (n == 0 || localWriteFailed_.load() || !localSocket) return;  // nobody to deliver to
  std::lock_guard<std::mutex> lock(queueLock_);
  // With bytes still queued, a direct write would overtake them and put the stream out of order.
  if (queueLength_ == 0) {
    ssize_t w = WriteSome(*localSocket, data, n);
    if (w < 0) {
      localWriteFailed_.store(true);
      wake.Set();
      return;
    }
    CountDelivered(static_cast<uint32_t>(w));
    data += w;
    n -= static_cast<uint32_t>(w);
  }
  if (n) {
    if (!AppendToQueue(data, n)) localWriteFailed_.store(true);
    wake.Set();
  }
}

uint32_t IKwLocalConnection::TakeDelivered(uint32_t atLeast) {
  if (delivered_.load(std::memory_order_acquire) < atLeast) return 0;
  return delivered_.exchange(0, std::memory_order_acq_rel);
}

void IKwLocalConnection::ExpectOpenReply(std::string_view reply) {
  if (reply.empty() || reply.size() > kOpenReplyMax) return;
  std::memcpy(openReply_, reply.data(), reply.size());
  openReplyLength_ = reply.size();
  // The release store comes last: it publishes the bytes and their length to the thread whose
  // exchange claims the reply.
  openReplyPending_.store(true, std::memory_order_release);
}

void IKwLocalConnection::SendOpenReply() {
  if (!ClaimOpenReply()) return;
  if (localWriteFailed_.load() || !localSocket) return;
  // A fresh connection's empty send buffer takes these few bytes at once.
  if (WriteSome(*localSocket, openReply_, openReplyLength_) != ssize_t(openReplyLength_)) {
    localWriteFailed_.store(true);
    wake.Set();
  }
}

bool IKwLocalConnection::FlushQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  while (queueLength_ && !localWriteFailed_.load()) {
    // Reaches at most to the physical end of the ring; bytes that wrapped to the front go out in
    // the next round.
    uint32_t chunk = queueLength_ < capacity_ - queueStart_ ? queueLength_ : capacity_ - queueStart_;
    ssize_t w = WriteSome(*localSocket, queue_ + queueStart_, chunk);
    if (w < 0) {
      localWriteFailed_.store(true);
      break;
    }
    // A full socket is no failure: the rest stays queued for the next call.
    if (w == 0) return true;
    queueStart_ = (queueStart_ + static_cast<uint32_t>(w)) % capacity_;
    queueLength_ -= static_cast<uint32_t>(w);
    CountDelivered(static_cast<uint32_t>(w));
  }
  if (localWriteFailed_.load()) {
    queueLength_ = 0;
    return false;
  }
  queueStart_ = 0;
  return true;
}

IKwLocalConnection::Wait IKwLocalConnection::WaitForLocal(bool read, bool write, bool* wakeSeen) {
  const short events = short((read ? POLLIN : 0) | (write ? POLLOUT : 0));
  // poll skips a negative descriptor. With neither direction wanted this matters, because POLLHUP
  // is reported even when not asked for and would end each wait at once.
  pollfd fds[3] = {{events ? localSocket->fd() : -1, events, 0}, {localSocket->WakeFd(), POLLIN, 0}, {wake.fd(), POLLIN, 0}};
  if (::poll(fds, 3, -1) < 0) {
    *wakeSeen = true;
    return errno == EINTR ? Wait::kNothing : Wait::kFailed;
  }
  *wakeSeen = fds[2].revents != 0;
  // A shutdown outranks readable data. Writability has no result of its own: it ends the wait as
  // kNothing.
  if (fds[1].revents) return Wait::kStopped;
  return read && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ? Wait::kReadable : Wait::kNothing;
}

bool IKwLocalConnection::ShutDownLocalWriteWhenDrained() {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (localWriteShut_) return true;
  if (queueLength_ != 0 || !localSocket) return false;
  ::shutdown(localSocket->fd(), SHUT_WR);
  localWriteShut_ = true;
  return true;
}

bool IKwLocalConnection::HasQueuedData() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queueLength_ != 0;
}

uint32_t IKwLocalConnection::QueuedBytes() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queueLength_;
}

}  // namespace qvn
