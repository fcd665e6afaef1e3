/*
 * Turns asynchronous signals into an ordinary function call: they stay blocked, and one thread
 * collects them with sigwait, so the callback is free of a signal handler's limits.
 */
#include "app/termination_watch.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace qvn {

namespace {

// SIGUSR2 only wakes the watcher when it is to end.
sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR2);
  return set;
}

std::atomic<bool> gWatchEnding{false};

}  // namespace

// Threads inherit this mask from their creator.
void BlockTerminationSignals() {
  sigset_t set = WatchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatch::TerminationWatch(std::function<void()> onSignal) {
  gWatchEnding.store(false);
  thread_ = std::thread([onSignal = std::move(onSignal)] {
    const sigset_t set = WatchedSignals();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (gWatchEnding.load()) return;
      if (signal == SIGTERM || signal == SIGINT) onSignal();
    }
  });
}

TerminationWatch::~TerminationWatch() {
  // Set before the wake-up signal: a watcher woken first would go back to waiting, and join would
  // hang.
  gWatchEnding.store(true);
  pthread_kill(thread_.native_handle(), SIGUSR2);
  thread_.join();
}

}  // namespace qvn
