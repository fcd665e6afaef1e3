#pragma once
// IKwKeepAlive: sends SSH_MSG_IGNORE after a configured time without
// forwarded traffic, so idle tunnels survive firewalls and NAT time-outs.
// Only the forwarded connections count as traffic (blocks read from and
// written to local sockets); the gateway's own packets do not.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sync_event.h"
#include "platform/thread.h"
#include "ssh/session/keep_alive_link.h"

namespace qvn {

struct IKwKeepAlive {
  Thread thread;
  Event stopEvent{Event::Reset::kManual, false};
  // The connection it keeps alive; the thread co-owns it.
  std::shared_ptr<IKwKeepAliveLink> transport;
  std::atomic<int32_t> outgoingTraffic{0};
  std::atomic<int32_t> incomingTraffic{0};
  int32_t idleTicks = 0;  // keep-alive thread only
  int32_t idleLimit = 0;
};

// Null when seconds is 0 or less, no transport is given or no thread can be
// had; otherwise a running keep-alive.
std::shared_ptr<IKwKeepAlive> StartKeepAlive(int32_t seconds, std::shared_ptr<IKwKeepAliveLink> transport);
// Ends the thread (waits up to 5000 ms; the thread owns what it uses, so a
// time-out frees nothing under it) and, once it has ended, drops the
// reference to the connection.
void StopKeepAlive(const std::shared_ptr<IKwKeepAlive>& keepAlive);
// The thread's loop: one tick a second until stopped or the connection
// closes.
void RunKeepAliveLoop(IKwKeepAlive& keepAlive);

}  // namespace qvn
