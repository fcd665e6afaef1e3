/*
 * Keeps the event as the counter of an eventfd: Set adds one, Reset reads it back to zero, and
 * poll reports the descriptor readable while it is above zero.
 */
#include "platform/poll_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qvn {

PollEvent::PollEvent() { fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

PollEvent::~PollEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void PollEvent::Set() {
  if (fd_ < 0) return;
  uint64_t one = 1;
  // A full counter (EAGAIN) is still set, so the result does not matter.
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof(one));
}

void PollEvent::Reset() {
  if (fd_ < 0) return;
  uint64_t value = 0;
  // On an unset event the read fails at once with EAGAIN instead of blocking, as the descriptor is
  // non-blocking.
  [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof(value));
}

bool PollEvent::IsSet() const { return Wait(Deadline::AfterMs(0)); }

bool PollEvent::Wait(Deadline deadline) const {
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, deadline.PollTimeoutMs());
    if (r > 0) return (p.revents & POLLIN) != 0;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace qvn
