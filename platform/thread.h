#pragma once
// Thread: a std::thread with the Windows waiting rules the program relies on:
// Join(ms) waits at most that long and says whether the thread has ended.
//
// Ownership rule: a timed join may give up while the thread still runs. The
// body must therefore own (by value or shared_ptr) everything it touches; the
// owner never frees memory a running thread may use. When the Thread object is
// destroyed while its thread still runs, the thread is detached and goes on
// with what it owns; its end is still reported to any other holder of the
// shared state it captured.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sync_event.h"

namespace qvn {

class Thread {
 public:
  Thread() = default;
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False (nothing started, ERROR_NOT_ENOUGH_MEMORY as last error) when the
  // system refuses a thread, or when this object already runs one.
  bool Start(std::function<void()> body);
  // True once the thread has ended (it is then joined); false when
  // timeoutMs passed first. kInfinite waits without limit. True when no
  // thread was started.
  bool Join(uint32_t timeoutMs);
  bool IsStarted() const { return state_ != nullptr; }
  bool HasEnded() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool ended = false;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace qvn
