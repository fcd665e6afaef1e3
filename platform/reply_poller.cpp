#include "platform/reply_poller.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <thread>


namespace qvn {

namespace {

int64_t NowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Asked once: the count is read from the system on every call.
unsigned Processors() {
  static const unsigned processors = std::thread::hardware_concurrency();
  return processors;
}

}  // namespace

bool ReplyPoller::MachineAllowsPolling() { return Processors() >= 4; }

ReplyPoller::ReplyPoller(bool poll) : enabled_(poll) {}

void ReplyPoller::ExpectActivity() {
  if (!enabled_) return;
  const int64_t until = NowNs() + kPollAfterActivityNs;
  int64_t current = pollUntilNs_.load();
  while (current < until && !pollUntilNs_.compare_exchange_weak(current, until)) {
  }
  // Paired with the reader's store to asleep_ and its second look at the
  // deadline: either it sees the new deadline or we see it asleep.
  if (asleep_.load()) nudge_.Set();
}

IoResult ReplyPoller::ReceiveSome(SharedSocket& s, void* buffer, size_t max) {
  // Every fourth turn of the polling loop does the side work.
  constexpr unsigned kWorkEvery = 3;
  unsigned turns = 0;
  // A read is tried first: a busy connection has data waiting.
  bool readable = true;
  IoResult result;
  for (;;) {
    if (s.IsShutDown()) {
      result.status = IoFailure(IoStatus::kStopped);
      return result;
    }
    if (readable && ReceiveNow(s, buffer, max, &result)) return result;
    if (enabled_ && NowNs() < pollUntilNs_.load(std::memory_order_relaxed)) {
      if (work_ && (++turns & kWorkEvery) == 0) work_();
      // poll() looks at the socket without taking its lock, which a read
      // would take from the threads sending on it.
      pollfd p{s.fd(), POLLIN, 0};
      readable = ::poll(&p, 1, 0) > 0;
      if (!readable) CpuRelax();
      continue;
    }
    asleep_.store(true);
    if (enabled_ && NowNs() < pollUntilNs_.load()) {
      asleep_.store(false);
      readable = false;
      continue;
    }
    pollfd p[3] = {{s.fd(), POLLIN, 0}, {s.WakeFd(), POLLIN, 0}, {nudge_.fd(), POLLIN, 0}};
    const int r = ::poll(p, 3, -1);
    asleep_.store(false);
    if (r < 0 && errno != EINTR) {
      result.status = IoFailure(IoStatus::kError, errno);
      return result;
    }
    if (p[2].revents & POLLIN) nudge_.Reset();
    if (p[1].revents & POLLIN) {
      result.status = IoFailure(IoStatus::kStopped);
      return result;
    }
    readable = p[0].revents != 0;
  }
}

bool AwaitReadableBriefly(const SharedSocket& s) {
  static std::atomic<unsigned> pollers{0};
  if (!ReplyPoller::MachineAllowsPolling()) return false;
  if (pollers.fetch_add(1) >= Processors() / 4) {
    pollers.fetch_sub(1);
    return false;
  }
  const int64_t until = NowNs() + ReplyPoller::kPollAfterActivityNs;
  bool ready = false;
  for (;;) {
    pollfd p{s.fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 || s.IsShutDown()) {
      ready = true;
      break;
    }
    if (NowNs() >= until) break;
    CpuRelax();
  }
  pollers.fetch_sub(1);
  return ready;
}

}  // namespace qvn
