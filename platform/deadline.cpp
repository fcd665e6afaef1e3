/*
 * Turns the time left until a deadline into a poll() timeout.
 */
#include "platform/deadline.h"

#include <climits>

namespace qvn {

int Deadline::PollTimeoutMs() const {
  if (never_) return -1;
  auto left = at_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // Clamped, since a larger count would not fit an int.
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace qvn
