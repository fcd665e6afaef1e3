#pragma once
// The way a session's engine events reach the user-interface thread.
//
// Posted events (100 thread ended, 300 connection counters) are queued and
// the engine thread goes on at once. Every other event is sent: the engine
// thread waits until the user interface has handled it, which is what lets
// prompts, message boxes and Login Agent requests fill the engine's request
// record. A sent event gets the cancel answer at once (a prompt counts as
// cancelled, a box keeps its preset result, a look-up finds nothing) when
// its session is being deleted (CancelSession) or the window is gone
// (Detach), so shutting down never waits for a window. Events of a channel
// the gateway closed (290) and the authentication banner (551) need
// nothing of the window and are answered at once.
//
// Each session is connected with a serial of its own. The session co-owns
// what its callback's user data points to (IKwConnectionParams::
// callbackOwner), and that keeps the bridge alive, so a session thread
// that outlives the session object never calls into freed memory.
//
// Threads: the callback runs on engine threads. Everything else is for the
// user-interface thread; the wake function is called on engine threads
// (under the bridge's lock) whenever an event is queued, and must only
// arrange for Drain to run on the user-interface thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "ssh/session/connection_params.h"

namespace qvn {

class SessionEventBridge;

// One event as the user interface sees it.
struct SessionEvent {
  uint64_t serial = 0;
  int32_t code = 0;
  intptr_t data = 0;
  // For a sent event: true while the engine thread still waits for the
  // answer. A handler that ran a nested event loop (a modal dialog) checks
  // it before it writes into the request record: once the session was
  // cancelled, the record is gone. Always true for posted events.
  bool IsWaiting() const;

  struct Ticket;
  std::shared_ptr<Ticket> ticket;  // none for posted events
  const SessionEventBridge* bridge = nullptr;
};

class SessionEventBridge : public std::enable_shared_from_this<SessionEventBridge> {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    // The event's handling; false when it was not taken (a sent event then
    // gets the cancel answer).
    virtual bool OnSessionEvent(const SessionEvent& event) = 0;
  };

  static std::shared_ptr<SessionEventBridge> Create();
  ~SessionEventBridge();
  SessionEventBridge(const SessionEventBridge&) = delete;
  SessionEventBridge& operator=(const SessionEventBridge&) = delete;

  void SetWake(std::function<void()> wake);
  void Attach(Sink* sink);
  // The window is gone: every waiting and queued sent event gets the cancel
  // answer, queued posted events are dropped, and so is everything later.
  void Detach();

  // Gives the session its callback and user data; a new serial.
  uint64_t Connect(IKwConnectionParams& params);
  // The session is being deleted: its waiting sent events get the cancel
  // answer, its queued posted events are dropped, and its later events are
  // answered (or dropped) at once.
  void CancelSession(uint64_t serial);

  // Delivers the queued events in order; how many. Re-entrant: a handler's
  // nested event loop may drain again.
  size_t Drain();
  // For tests without an event loop: true once an event is queued.
  bool WaitForWork(int timeoutMs);
  // Sent events now waiting for an answer (queued or being handled).
  size_t WaitingCount() const;

 private:
  SessionEventBridge() = default;
  struct Item {
    uint64_t serial;
    int32_t code;
    intptr_t data;
    std::shared_ptr<SessionEvent::Ticket> ticket;
  };
  friend struct SessionEvent;
  static int32_t Callback(int32_t code, intptr_t data, void* userData);
  int32_t Deliver(uint64_t serial, int32_t code, intptr_t data);
  // Under mutex_: gives the ticket its cancel answer and releases its thread.
  void CancelLocked(SessionEvent::Ticket& ticket);

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  std::condition_variable queued_;
  std::deque<Item> queue_;
  std::vector<std::shared_ptr<SessionEvent::Ticket>> waiting_;
  std::set<uint64_t> live_;
  uint64_t nextSerial_ = 1;
  Sink* sink_ = nullptr;
  std::function<void()> wake_;
};

}  // namespace qvn
