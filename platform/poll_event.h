#pragma once
// PollEvent: a manual-reset event on an eventfd, for waits that must watch a
// socket and an event at once (poll on both descriptors). Set() may be called
// from any thread; the event stays set until Reset().
//
// For plain thread-to-thread signalling without sockets use Event
// (sync_event.h), which needs no descriptor.

#include "platform/deadline.h"

namespace qvn {

class PollEvent {
 public:
  PollEvent();
  ~PollEvent();
  PollEvent(const PollEvent&) = delete;
  PollEvent& operator=(const PollEvent&) = delete;

  // False when the eventfd could not be created (descriptor limit); such an
  // event still works as a flag, but fd() is -1 and waits only time out.
  bool valid() const { return fd_ >= 0; }
  void Set();
  void Reset();
  bool IsSet() const;
  // True once set; false when the deadline passed first.
  bool Wait(Deadline deadline) const;
  // Readable (POLLIN) while the event is set.
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace qvn
