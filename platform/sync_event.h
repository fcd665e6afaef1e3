#pragma once
// Event: the Windows event object on a mutex and condition variable.
//
//   - manual reset: stays set until Reset(); every waiter passes;
//   - auto reset: a successful wait consumes the signal, so one waiter passes
//     per Set() (several Set() calls before a wait count once, as on Windows).
//
// WaitForAnyEvent waits for the first of several events (a channel's window
// event or its close event). For waits that must also watch a socket use
// PollEvent and WaitSocketOrEvent (socket_io.h).
//
// An Event must outlive every wait on it; objects shared with threads that a
// timed join may give up on are held by shared_ptr (see thread.h).

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace qvn {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

struct EventWaiter;

class Event {
 public:
  enum class Reset { kManual, kAuto };
  explicit Event(Reset kind = Reset::kManual, bool initiallySet = false)
      : manual_(kind == Reset::kManual), signalled_(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();
  // True when signalled within timeoutMs (kInfinite: no time-out).
  bool Wait(uint32_t timeoutMs = kInfinite);
  bool IsSet();

 private:
  friend int WaitForAnyEvent(std::initializer_list<Event*> events, uint32_t timeoutMs);
  // Caller holds mutex_: true (and consumed when auto reset) if signalled.
  bool TakeLocked();

  std::mutex mutex_;
  std::condition_variable cv_;
  const bool manual_;
  bool signalled_;
  std::vector<EventWaiter*> waiters_;
};

// Index of the first signalled event (an auto-reset one is consumed), or -1
// when timeoutMs passed first.
int WaitForAnyEvent(std::initializer_list<Event*> events, uint32_t timeoutMs = kInfinite);

}  // namespace qvn
