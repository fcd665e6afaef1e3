#pragma once
// Ends the program cleanly when the process is asked to (SIGTERM, SIGINT):
// a thread of its own waits for the signal and hands it to the
// user-interface thread, which ends as Exit does (the session stopped, the
// lists and the layout written). BlockTerminationSignals must run before
// any other thread exists, so that only the watcher takes them.

#include <functional>
#include <thread>

namespace qvn {

void BlockTerminationSignals();

class TerminationWatch {
 public:
  // onSignal runs on the watcher thread; it must only post to the
  // user-interface thread.
  explicit TerminationWatch(std::function<void()> onSignal);
  ~TerminationWatch();
  TerminationWatch(const TerminationWatch&) = delete;
  TerminationWatch& operator=(const TerminationWatch&) = delete;

 private:
  std::thread thread_;
};

}  // namespace qvn
