/*
 * Carries events from the session engine's threads to a sink on the thread that calls Drain.
 * Connect gives a session a serial and a callback; Deliver queues its events and calls the wake
 * function. A posted event returns at once, while any other blocks its engine thread on a ticket
 * until Drain has an answer or the session is cancelled. One mutex guards the sink, the live
 * serials, the queue and the tickets, and it is released while the sink runs.
 */
#include "app/model/session_event_bridge.h"

#include <algorithm>
#include <chrono>

#include "ssh/session/session_callback.h"

namespace qvn {

// Shared by the blocked engine thread, the queue and the waiting list, so it lives until the last
// of them lets go. The state leaves kWaiting once and does not return to it.
struct SessionEvent::Ticket {
  uint64_t serial = 0;
  int32_t code = 0;
  intptr_t data = 0;
  enum class State { kWaiting, kAnswered, kCancelled } state = State::kWaiting;
};

namespace {

// What a session's callback user data points to; the session keeps it.
struct SessionLink {
  std::shared_ptr<SessionEventBridge> bridge;
  uint64_t serial = 0;
};

bool NeedsNoWindow(int32_t code) { return code == kEventChannelClosed || code == kEventBanner; }

}  // namespace

bool SessionEvent::IsWaiting() const {
  // A posted event has no ticket and nobody blocked on it, so it cannot be cancelled while it is
  // handled.
  if (!ticket) return true;
  std::lock_guard<std::mutex> lock(bridge->mutex_);
  return ticket->state == Ticket::State::kWaiting;
}

std::shared_ptr<SessionEventBridge> SessionEventBridge::Create() {
  return std::shared_ptr<SessionEventBridge>(new SessionEventBridge());
}

SessionEventBridge::~SessionEventBridge() = default;

void SessionEventBridge::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  wake_ = std::move(wake);
}

void SessionEventBridge::Attach(Sink* sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = sink;
}

// Clearing the sink and the live serials first makes later deliveries return at once. Threads
// already blocked are then released as cancelled, so none is left waiting for a window that has
// gone.
void SessionEventBridge::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = nullptr;
  wake_ = nullptr;
  live_.clear();
  queue_.clear();
  for (auto& t : waiting_) CancelLocked(*t);
  waiting_.clear();
  answered_.notify_all();
}

uint64_t SessionEventBridge::Connect(IKwConnectionParams& params) {
  auto link = std::make_shared<SessionLink>();
  link->bridge = shared_from_this();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    link->serial = nextSerial_++;
    live_.insert(link->serial);
  }
  params.callback = &SessionEventBridge::Callback;
  // The raw pointer stays valid because callbackOwner holds the same link. The link in turn keeps
  // the bridge alive as long as the session's parameters hold it.
  params.callbackUserData = link.get();
  params.callbackOwner = link;
  return link->serial;
}

void SessionEventBridge::CancelSession(uint64_t serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  live_.erase(serial);
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [serial](const Item& i) { return i.serial == serial; }),
               queue_.end());
  // The predicate also cancels each ticket it matches, so marking and removal happen in one pass
  // under the lock.
  auto gone = std::remove_if(waiting_.begin(), waiting_.end(), [&](const std::shared_ptr<SessionEvent::Ticket>& t) {
    if (t->serial != serial) return false;
    CancelLocked(*t);
    return true;
  });
  waiting_.erase(gone, waiting_.end());
  // All blocked threads share one condition variable. Everyone is woken, and each goes back to
  // waiting unless its own ticket has changed.
  answered_.notify_all();
}

void SessionEventBridge::CancelLocked(SessionEvent::Ticket& ticket) {
  if (ticket.state != SessionEvent::Ticket::State::kWaiting) return;
  // The engine thread still waits, so its record is still there.
  if (ticket.code == kEventPrompt) reinterpret_cast<IKwPromptRequest*>(ticket.data)->cancelled = 1;
  ticket.state = SessionEvent::Ticket::State::kCancelled;
}

int32_t SessionEventBridge::Callback(int32_t code, intptr_t data, void* userData) {
  auto* link = static_cast<SessionLink*>(userData);
  return link->bridge->Deliver(link->serial, code, data);
}

int32_t SessionEventBridge::Deliver(uint64_t serial, int32_t code, intptr_t data) {
  const bool posted = IsPostedSessionEvent(code);
  std::unique_lock<std::mutex> lock(mutex_);
  // Nothing is queued without a sink or for a session no longer live. A prompt refused for one of
  // these reasons is marked cancelled, so that the engine does not take the 0 for an answer.
  if (!sink_ || !live_.count(serial) || (!posted && NeedsNoWindow(code))) {
    if (!posted && code == kEventPrompt && (!sink_ || !live_.count(serial)))
      reinterpret_cast<IKwPromptRequest*>(data)->cancelled = 1;
    return 0;
  }
  if (posted) {
    queue_.push_back(Item{serial, code, data, nullptr});
    queued_.notify_all();
    // The wake function runs with the mutex held, so it must only signal the other thread; a call
    // back into the bridge from here would deadlock.
    if (wake_) wake_();
    return 0;
  }
  auto ticket = std::make_shared<SessionEvent::Ticket>();
  ticket->serial = serial;
  ticket->code = code;
  ticket->data = data;
  waiting_.push_back(ticket);
  queue_.push_back(Item{serial, code, data, ticket});
  queued_.notify_all();
  if (wake_) wake_();
  // Waiting releases the mutex, which lets Drain and CancelSession in. The caller's data stays
  // valid for the sink because this call does not return before the ticket is settled.
  answered_.wait(lock, [&] { return ticket->state != SessionEvent::Ticket::State::kWaiting; });
  return 0;
}

size_t SessionEventBridge::Drain() {
  size_t delivered = 0;
  for (;;) {
    Item item;
    Sink* sink;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Checked again for every event, as the sink may detach or cancel a session while handling
      // the one before.
      if (queue_.empty() || !sink_) return delivered;
      item = std::move(queue_.front());
      queue_.pop_front();
      sink = sink_;
    }
    SessionEvent event;
    event.serial = item.serial;
    event.code = item.code;
    event.data = item.data;
    event.ticket = item.ticket;
    event.bridge = this;
    const bool taken = sink->OnSessionEvent(event);
    ++delivered;
    if (!item.ticket) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // The ticket may have been cancelled while the sink ran, and that result must stand. Otherwise
    // true from the sink means answered, and false cancels the request, which also sets a prompt's
    // cancelled flag.
    if (item.ticket->state == SessionEvent::Ticket::State::kWaiting) {
      if (taken) {
        item.ticket->state = SessionEvent::Ticket::State::kAnswered;
      } else {
        CancelLocked(*item.ticket);
      }
    }
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), item.ticket), waiting_.end());
    answered_.notify_all();
  }
}

bool SessionEventBridge::WaitForWork(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The queue is tested before sleeping, so events queued before the call are not missed. False
  // means it was still empty when the time ran out.
  return queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty(); });
}

size_t SessionEventBridge::WaitingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.size();
}

}  // namespace qvn
