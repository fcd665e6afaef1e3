#pragma once
// ReplyPoller: the receive side of a connection that carries exchanges,
// for the one thread that reads it. Waking a sleeping thread costs tens of
// microseconds (more in a virtual machine), about as much as a whole
// exchange takes on loopback, and a short forwarded connection waits for
// several answers in a row. So for a moment after something that is
// answered at once (an open, an end of stream, a channel that ended and may
// be followed by the next), the reader polls the socket without sleeping;
// otherwise it sleeps in poll() as usual.
//
// ExpectActivity() (any thread) starts or extends that moment, and wakes a
// reader that is asleep right then into it, so its wake-up overlaps the
// peer's work instead of following it. Each call buys at most
// kPollAfterActivityNs of polling, so an idle or a bulk connection costs
// nothing; and there is no polling at all on a machine with fewer than four
// processors, where it would take time from the very processes that answer.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/poll_event.h"
#include "platform/socket.h"
#include "platform/socket_io.h"

namespace qvn {

class ReplyPoller {
 public:
  // How long the reader keeps polling after the last ExpectActivity().
  static constexpr int64_t kPollAfterActivityNs = 300'000;
  // Four processors or more.
  static bool MachineAllowsPolling();

  explicit ReplyPoller(bool poll = MachineAllowsPolling());
  ReplyPoller(const ReplyPoller&) = delete;
  ReplyPoller& operator=(const ReplyPoller&) = delete;

  // Any thread: an answer or the next exchange is likely within moments.
  void ExpectActivity();

  // The reader: whatever the socket has, up to max bytes. Polls without
  // sleeping while activity is expected, else sleeps until the socket is
  // readable, shut down (kStopped) or activity is expected.
  IoResult ReceiveSome(SharedSocket& s, void* buffer, size_t max);

  // The reader, between its reads: work that takes no more than a moment,
  // done now and then while it polls (the session thread takes local
  // connections that wait, rather than wait for the listener's thread to
  // wake). Null for none.
  void SetWorkWhilePolling(std::function<void()> work) { work_ = std::move(work); }

 private:
  const bool enabled_;
  std::atomic<int64_t> pollUntilNs_{0};
  std::atomic<bool> asleep_{false};
  PollEvent nudge_;
  std::function<void()> work_;
};

// For a thread that has just answered a local client (a SOCKS reply, a
// method choice) and is about to wait for that client's next bytes: polls
// the socket without sleeping for up to kPollAfterActivityNs, where the
// machine allows polling and while few other threads do the same (a burst
// of connections must not fill every processor). True when the socket
// became readable (or failed) meanwhile; the caller then waits as usual,
// which returns at once.
bool AwaitReadableBriefly(const SharedSocket& s);

}  // namespace qvn
