/*
 * Gives session tests a recorder for the session's events and an engine that only waits. Each
 * event is turned into text on the reporting thread, stored under a mutex and then signalled,
 * while test threads work on copies taken under the same mutex. The engine reports a start, blocks
 * until it is disconnected or its socket is shut down, and reports a denial on the way out.
 */
#include "session_test_support.h"

#include <poll.h>

#include <sstream>

#include "platform/socket_io.h"
#include "ssh/session/session_event_text.h"

namespace qvn::test {

// Call this before the session starts, since the fields are set without a lock. Bare pointers go
// both ways, so recorder and session must both live until the last event.
void EventRecorder::Attach(IKwGatewaySession& session) {
  params_ = &session.settings.connectionParams;
  params_->callback = &EventRecorder::Callback;
  params_->callbackUserData = this;
}

int32_t EventRecorder::Callback(int32_t code, intptr_t data, void* user) {
  auto* self = static_cast<EventRecorder*>(user);
  if (self->onEvent) self->onEvent(code, data);
  // Runs on the session thread, which owns the parameters while it reports.
  IKwByteString line;
  const IKwConnectionParams& p = *self->params_;
  if (!FormatSessionEventText(data, code, p.host.GetString(), p.ipText.GetString(),
                              static_cast<uint32_t>(p.port), line)) {
    line.AssignCString(("<" + std::to_string(code) + "/" + std::to_string(data) + ">").c_str());
  }
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->events_.emplace_back(code, line.GetString());
  }
  self->changed_.Set();
  // Set after the event is stored, so a test woken by WaitForEnd finds the last line in Lines().
  if (code == kEventThreadEnded && data == kThreadEndedData) self->ended_.Set();
  return 0;
}

std::vector<std::string> EventRecorder::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : events_) out.push_back(e.second);
  return out;
}

std::vector<int32_t> EventRecorder::Codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int32_t> out;
  for (const auto& e : events_) out.push_back(e.first);
  return out;
}

bool EventRecorder::HasLine(const std::string& line) const {
  for (const auto& l : Lines()) {
    if (l == line) return true;
  }
  return false;
}

bool EventRecorder::WaitForCode(int32_t code, uint32_t timeoutMs) {
  Deadline end = Deadline::AfterMs(timeoutMs);
  for (;;) {
    for (int32_t c : Codes()) {
      if (c == code) return true;
    }
    if (end.Expired()) return false;
    // An event can wake just one waiter here, so the 50 ms limit makes the others look again.
    changed_.Wait(50);
  }
}

std::string EventRecorder::Dump() const {
  std::ostringstream out;
  for (const auto& l : Lines()) out << "  " << l << "\n";
  return out.str();
}

bool BlockingEngine::Run(IKwSsh2AlgorithmPrefs*, IKwPortMappingList*,
                         std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                         IKwPortMappingList*) {
  SetSocket(socket);
  params->Notify(kEventHandshakeStarted, 2);
  probe_->running.Set();
  // Only a Disconnect or a Shutdown of the socket ends the run.
  while (WaitSocketOrEvent(*socket, 0, disconnected_, Deadline::Never()) ==
         WaitResult::kSocketReady) {
    // A socket that stays ready would end the wait above at once; this pause keeps the loop from
    // spinning.
    if (disconnected_.Wait(Deadline::AfterMs(20))) break;
  }
  params->Notify(kEventSessionDenied, 2);
  return false;
}

void BlockingEngine::Disconnect(const char*, int32_t code) {
  ++probe_->disconnects;
  probe_->lastCode = code;
  if (honour_) disconnected_.Set();
}

bool BlockingEngine::IsClosed() const {
  auto s = Socket();
  return disconnected_.IsSet() || !s || s->IsShutDown();
}

Ssh2EngineFactory BlockingEngine::Factory(std::shared_ptr<EngineProbe> probe, bool honour) {
  // The probe is shared, so a test can still read it after the engine is destroyed.
  return [probe, honour] { return std::make_shared<BlockingEngine>(probe, honour); };
}

}  // namespace qvn::test
