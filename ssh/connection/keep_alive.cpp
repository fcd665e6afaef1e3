#include "ssh/connection/keep_alive.h"

#include "ssh/connection/ssh2_channel_constants.h"

namespace qvn {

namespace {
constexpr uint32_t kTickMs = 1000;
}  // namespace

std::shared_ptr<IKwKeepAlive> StartKeepAlive(int32_t seconds, std::shared_ptr<IKwKeepAliveLink> transport) {
  if (seconds <= 0 || !transport) return nullptr;
  auto keepAlive = std::make_shared<IKwKeepAlive>();
  keepAlive->transport = std::move(transport);
  keepAlive->idleLimit = seconds;
  std::shared_ptr<IKwKeepAlive> owned = keepAlive;
  if (!keepAlive->thread.Start([owned] {
        try {
          RunKeepAliveLoop(*owned);
        } catch (...) {
          // A fault ends the keep-alive quietly; the session goes on.
        }
      }))
    return nullptr;
  return keepAlive;
}

void StopKeepAlive(const std::shared_ptr<IKwKeepAlive>& keepAlive) {
  if (!keepAlive) return;
  keepAlive->stopEvent.Set();
  // The keep-alive holds its connection and the connection holds the
  // keep-alive: once the thread has ended, let go of the connection so the
  // engine can be freed.
  if (keepAlive->thread.Join(kForwardThreadJoinMs)) keepAlive->transport.reset();
}

void RunKeepAliveLoop(IKwKeepAlive& k) {
  for (;;) {
    int32_t out = k.outgoingTraffic.load(std::memory_order_relaxed);
    int32_t in = k.incomingTraffic.load(std::memory_order_relaxed);
    if (k.stopEvent.Wait(kTickMs)) return;
    if (!k.transport || k.transport->KeepAliveLinkClosed()) return;
    if (out != k.outgoingTraffic.load(std::memory_order_relaxed) ||
        in != k.incomingTraffic.load(std::memory_order_relaxed)) {
      k.idleTicks = 0;
      continue;
    }
    if (++k.idleTicks >= k.idleLimit) {
      k.idleTicks = 0;
      k.transport->SendKeepAlivePacket();
    }
  }
}

}  // namespace qvn
