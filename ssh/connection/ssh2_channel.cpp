#include "ssh/connection/ssh2_channel.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/secure_wipe.h"

namespace qvn {

IKwSsh2Channel::IKwSsh2Channel() = default;

IKwSsh2Channel::~IKwSsh2Channel() {
  if (queue_) {
    SecureWipe(queue_, localWindowSize);
    delete[] queue_;
  }
}

void IKwSsh2Channel::Delivered(uint32_t n) { uncredited_.fetch_add(n, std::memory_order_acq_rel); }

uint32_t IKwSsh2Channel::TakeWindowCredit() {
  if (uncredited_.load(std::memory_order_acquire) < kChannelWindowAdjustAt) return 0;
  uint32_t credit = uncredited_.exchange(0, std::memory_order_acq_rel);
  if (credit) localWindowLeft.fetch_add(credit, std::memory_order_acq_rel);
  return credit;
}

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

bool IKwSsh2Channel::AppendToQueue(const uint8_t* data, uint32_t n) {
  if (!queue_) {
    queue_ = new (std::nothrow) uint8_t[localWindowSize];
    if (!queue_) return false;
  }
  // The window bounds what the gateway can have in flight; TakeGatewayData
  // checked it, so the ring always has room.
  if (n > localWindowSize - queueLength_) return false;
  uint32_t end = (queueStart_ + queueLength_) % localWindowSize;
  uint32_t first = n < localWindowSize - end ? n : localWindowSize - end;
  std::memcpy(queue_ + end, data, first);
  if (n > first) std::memcpy(queue_, data + first, n - first);
  queueLength_ += n;
  return true;
}

bool IKwSsh2Channel::TakeWindow(uint32_t n) {
  uint32_t left = localWindowLeft.load(std::memory_order_acquire);
  do {
    if (n > left) return false;
  } while (!localWindowLeft.compare_exchange_weak(left, left - n, std::memory_order_acq_rel));
  return true;
}

bool IKwSsh2Channel::DropGatewayData(uint32_t n) {
  if (!TakeWindow(n)) return false;
  Delivered(n);
  return true;
}

bool IKwSsh2Channel::TakeGatewayData(const uint8_t* data, uint32_t n) {
  if (!TakeWindow(n)) return false;
  if (n == 0) return true;
  if (localWriteFailed_.load() || !localSocket) return true;  // nobody to deliver to
  std::lock_guard<std::mutex> lock(queueLock_);
  if (queueLength_ == 0) {
    ssize_t w = WriteSome(*localSocket, data, n);
    if (w < 0) {
      localWriteFailed_.store(true);
      wake.Set();
      return true;
    }
    Delivered(static_cast<uint32_t>(w));
    data += w;
    n -= static_cast<uint32_t>(w);
  }
  if (n) {
    if (!AppendToQueue(data, n)) {
      localWriteFailed_.store(true);
    }
    wake.Set();
  }
  return true;
}

void IKwSsh2Channel::ExpectOpenReply(std::string_view reply) {
  if (reply.empty() || reply.size() > kOpenReplyMax) return;
  std::memcpy(openReply_, reply.data(), reply.size());
  openReplyLength_ = reply.size();
  openReplyPending_.store(true, std::memory_order_release);
}

void IKwSsh2Channel::SendOpenReply() {
  if (!ClaimOpenReply()) return;
  if (localWriteFailed_.load() || !localSocket) return;
  // A fresh connection's empty send buffer takes these few bytes at once.
  if (WriteSome(*localSocket, openReply_, openReplyLength_) != ssize_t(openReplyLength_)) {
    localWriteFailed_.store(true);
    wake.Set();
  }
}

bool IKwSsh2Channel::FlushQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  while (queueLength_ && !localWriteFailed_.load()) {
    uint32_t chunk = queueLength_ < localWindowSize - queueStart_ ? queueLength_ : localWindowSize - queueStart_;
    ssize_t w = WriteSome(*localSocket, queue_ + queueStart_, chunk);
    if (w < 0) {
      localWriteFailed_.store(true);
      break;
    }
    if (w == 0) return true;
    queueStart_ = (queueStart_ + static_cast<uint32_t>(w)) % localWindowSize;
    queueLength_ -= static_cast<uint32_t>(w);
    Delivered(static_cast<uint32_t>(w));
  }
  if (localWriteFailed_.load()) {
    queueLength_ = 0;
    return false;
  }
  queueStart_ = 0;
  return true;
}

bool IKwSsh2Channel::HasQueuedData() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queueLength_ != 0;
}

std::shared_ptr<IKwSsh2Channel> IKwSsh2ChannelList::CreateChannel(
    const std::function<void(IKwSsh2Channel&)>& prepare) {
  std::shared_ptr<IKwSsh2Channel> channel(new (std::nothrow) IKwSsh2Channel());
  if (!channel || !channel->wake.valid()) return nullptr;
  if (prepare) prepare(*channel);
  std::lock_guard<std::mutex> lock(lock_);
  // Skip 0 and numbers still in use after a wrap.
  while (nextId_ == 0 || channels_.count(nextId_)) ++nextId_;
  channel->localId = nextId_++;
  channels_.emplace(channel->localId, channel);
  return channel;
}

std::shared_ptr<IKwSsh2Channel> IKwSsh2ChannelList::FindChannel(uint32_t localId) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = channels_.find(localId);
  return it == channels_.end() ? nullptr : it->second;
}

void IKwSsh2ChannelList::RemoveChannel(uint32_t localId) {
  std::shared_ptr<IKwSsh2Channel> removed;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = channels_.find(localId);
    if (it == channels_.end()) return;
    removed = std::move(it->second);
    channels_.erase(it);
  }
  // Released outside the lock: the last reference may free the record.
}

std::vector<std::shared_ptr<IKwSsh2Channel>> IKwSsh2ChannelList::Snapshot() const {
  std::lock_guard<std::mutex> lock(lock_);
  std::vector<std::shared_ptr<IKwSsh2Channel>> all;
  all.reserve(channels_.size());
  for (const auto& [id, channel] : channels_) all.push_back(channel);
  return all;
}

size_t IKwSsh2ChannelList::Count() const {
  std::lock_guard<std::mutex> lock(lock_);
  return channels_.size();
}

}  // namespace qvn
