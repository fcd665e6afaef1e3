#pragma once
// Deadline: a point on the steady clock that a blocking wait must not pass,
// or "never" for waits that only a Stop ends. Waits take a deadline rather
// than a duration so that a loop of several waits (read a reply in pieces,
// poll again after EINTR) keeps one overall bound.

#include <chrono>
#include <cstdint>

namespace qvn {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  static Deadline Never() { return Deadline(); }
  static Deadline After(std::chrono::milliseconds ms) { return Deadline(Clock::now() + ms); }
  static Deadline AfterMs(int64_t ms) { return After(std::chrono::milliseconds(ms)); }

  bool IsNever() const { return never_; }
  bool Expired() const { return !never_ && Clock::now() >= at_; }
  // Milliseconds left for poll(): -1 for never, 0 once expired, rounded up
  // so that a wait never ends just before the deadline and spins.
  int PollTimeoutMs() const;

 private:
  Deadline() = default;
  explicit Deadline(Clock::time_point at) : never_(false), at_(at) {}
  bool never_ = true;
  Clock::time_point at_{};
};

}  // namespace qvn
