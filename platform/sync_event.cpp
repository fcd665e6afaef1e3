#include "platform/sync_event.h"

#include <algorithm>
#include <chrono>

namespace qvn {

// One thread in WaitForAnyEvent, registered with every event it waits for.
// Set() marks it pending under the event's lock, so a signal between the
// check and the wait is never lost; unregistering takes the same lock, so no
// Set() touches a waiter that has returned.
struct EventWaiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool pending = false;
};

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point EndOf(uint32_t timeoutMs) {
  return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

}  // namespace

bool Event::TakeLocked() {
  if (!signalled_) return false;
  if (!manual_) signalled_ = false;
  return true;
}

void Event::Set() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  cv_.notify_all();
  for (EventWaiter* w : waiters_) {
    std::lock_guard<std::mutex> wl(w->mutex);
    w->pending = true;
    w->cv.notify_all();
  }
}

void Event::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::IsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signalled_;
}

bool Event::Wait(uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return signalled_; };
  if (timeoutMs == kInfinite) {
    cv_.wait(lock, ready);
  } else if (!cv_.wait_until(lock, EndOf(timeoutMs), ready)) {
    return false;
  }
  return TakeLocked();
}

int WaitForAnyEvent(std::initializer_list<Event*> events, uint32_t timeoutMs) {
  EventWaiter waiter;
  for (Event* e : events) {
    std::lock_guard<std::mutex> lock(e->mutex_);
    e->waiters_.push_back(&waiter);
  }
  const auto end = EndOf(timeoutMs == kInfinite ? 0 : timeoutMs);
  int found = -1;
  for (;;) {
    int i = 0;
    for (Event* e : events) {
      std::lock_guard<std::mutex> lock(e->mutex_);
      if (e->TakeLocked()) {
        found = i;
        break;
      }
      ++i;
    }
    if (found >= 0) break;
    std::unique_lock<std::mutex> wl(waiter.mutex);
    if (timeoutMs == kInfinite) {
      waiter.cv.wait(wl, [&] { return waiter.pending; });
    } else if (!waiter.cv.wait_until(wl, end, [&] { return waiter.pending; })) {
      break;
    }
    waiter.pending = false;
  }
  for (Event* e : events) {
    std::lock_guard<std::mutex> lock(e->mutex_);
    auto& list = e->waiters_;
    list.erase(std::remove(list.begin(), list.end(), &waiter), list.end());
  }
  return found;
}

}  // namespace qvn
