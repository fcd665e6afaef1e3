#pragma once
// IKwLocalConnection: the local half of one forwarded connection, the same
// for both protocols: the local TCP socket, the event its thread waits on,
// the keep-alive counters, the gateway-to-local queue and the reply the
// local client must get once the gateway answers the open (the SOCKS
// reply).
//
// Gateway-to-local data (session thread): written to the local socket
// without blocking; what does not fit waits in a ring of a fixed capacity,
// which the connection's own thread flushes when the socket is writable. The
// protocol keeps the ring from overflowing: SSH2 by its window, SSH1 by
// pausing its reads of the gateway while the ring holds more than its bound.
// So a slow local client holds only its own data and never the session
// thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/poll_event.h"
#include "platform/socket.h"

namespace qvn {

struct IKwKeepAlive;

class IKwLocalConnection {
 public:
  explicit IKwLocalConnection(uint32_t queueCapacity);
  ~IKwLocalConnection();
  IKwLocalConnection(const IKwLocalConnection&) = delete;
  IKwLocalConnection& operator=(const IKwLocalConnection&) = delete;

  // The forwarded TCP connection; null when none.
  std::shared_ptr<SharedSocket> localSocket;
  // Set on every change the connection's thread waits for.
  PollEvent wake;
  // Traffic counters of the keep-alive; null when it is off.
  std::shared_ptr<IKwKeepAlive> keepAlive;
  // Set by the connection's thread when both ends are connected and its
  // relay begins.
  std::atomic<bool> relaying{false};

  // --- gateway-to-local data ---
  // Session thread: writes what the socket takes now and queues the rest.
  // A local client that failed (or a ring too small for the rest) drops
  // the data: nobody can take it any more.
  void DeliverToLocal(const uint8_t* data, uint32_t n);
  // Connection thread: writes queued bytes while the socket takes them.
  // False when the local socket failed (the queue is dropped).
  bool FlushQueue();
  bool HasQueuedData();
  uint32_t QueuedBytes();
  // Bytes written to the local socket that were not counted yet, and
  // counted now (SSH2 gives them back to the gateway's window). Only once
  // at least `atLeast` gathered; 0 before.
  uint32_t TakeDelivered(uint32_t atLeast);
  // Counts bytes as delivered that went nowhere (data the engine drops).
  void CountDelivered(uint32_t n) { delivered_.fetch_add(n, std::memory_order_acq_rel); }
  // The local socket refused a write: from now on gateway data is dropped.
  bool LocalWriteFailed() const { return localWriteFailed_.load(); }
  // Either thread, once the gateway's end of stream came: shuts down the
  // local socket's sending side when nothing waits in the queue (true then,
  // and for every later call); false while queued data must go first. The
  // session thread calls it on the EOF itself, so the local client learns
  // of the end without waiting for the connection's thread to wake.
  bool ShutDownLocalWriteWhenDrained();

  // --- the relay's wait (connection thread) ---
  enum class Wait { kNothing, kReadable, kStopped, kFailed };
  // Waits for the local socket (readable when `read`, writable when
  // `write`), the wake event or a Shutdown of the socket, whichever comes
  // first. *wakeSeen tells whether the wake event was seen set: the caller
  // resets it only then, and checks its state again after the reset, so no
  // Set() is missed and a busy stream saves a read() per wait.
  Wait WaitForLocal(bool read, bool write, bool* wakeSeen);

  // --- the local client's answer to the open (the SOCKS reply) ---
  // Before the open goes out: bytes the local client must get before any of
  // the gateway's data once the open is confirmed.
  void ExpectOpenReply(std::string_view reply);
  // Whoever settles the open claims the reply, once: true for the first.
  bool ClaimOpenReply() { return openReplyPending_.exchange(false, std::memory_order_acq_rel); }
  // Session thread, at the gateway's confirmation: sends the reply when it
  // is still unclaimed, without blocking; a client that cannot take it is
  // treated as a failed local write.
  void SendOpenReply();

 private:
  bool AppendToQueue(const uint8_t* data, uint32_t n);

  const uint32_t capacity_;
  std::mutex queueLock_;
  uint8_t* queue_ = nullptr;  // ring of capacity_ bytes, made on first need
  uint32_t queueStart_ = 0;
  uint32_t queueLength_ = 0;
  std::atomic<uint32_t> delivered_{0};
  std::atomic<bool> localWriteFailed_{false};
  bool localWriteShut_ = false;  // under queueLock_
  static constexpr size_t kOpenReplyMax = 16;
  uint8_t openReply_[kOpenReplyMax] = {};
  size_t openReplyLength_ = 0;
  std::atomic<bool> openReplyPending_{false};
};

}  // namespace qvn
