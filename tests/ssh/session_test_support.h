#pragma once
// Helpers of the session tests: an event recorder standing in for the
// user interface, and a stand-in SSH2 engine whose run blocks until it is
// disconnected (or, if told to ignore Disconnect, until its socket is shut
// down).

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/poll_event.h"
#include "platform/sync_event.h"
#include "ssh/gateway/gateway_session.h"

namespace qvn::test {

class EventRecorder {
 public:
  // Hooks the recorder into the session's callback.
  void Attach(IKwGatewaySession& session);
  // Called inside the callback before recording (may block: a sent event).
  std::function<void(int32_t code, intptr_t data)> onEvent;

  std::vector<std::string> Lines() const;
  std::vector<int32_t> Codes() const;
  bool HasLine(const std::string& line) const;
  // True once event (100, 12) arrived.
  bool WaitForEnd(uint32_t timeoutMs = 20000) { return ended_.Wait(timeoutMs); }
  // True once an event with this code arrived.
  bool WaitForCode(int32_t code, uint32_t timeoutMs = 20000);
  std::string Dump() const;

 private:
  static int32_t Callback(int32_t code, intptr_t data, void* user);
  IKwConnectionParams* params_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::pair<int32_t, std::string>> events_;
  Event ended_;
  Event changed_{Event::Reset::kAuto};
};

struct EngineProbe {
  std::atomic<int> disconnects{0};
  std::atomic<int32_t> lastCode{0};
  Event running;
  Event destroyed;
};

class BlockingEngine : public IKwSSH_v2_PortForward {
 public:
  BlockingEngine(std::shared_ptr<EngineProbe> probe, bool honourDisconnect)
      : probe_(std::move(probe)), honour_(honourDisconnect) {}
  ~BlockingEngine() override { probe_->destroyed.Set(); }
  bool Run(IKwSsh2AlgorithmPrefs*, IKwPortMappingList*, std::shared_ptr<SharedSocket> socket,
           IKwConnectionParams* params, IKwPortMappingList*) override;
  void Disconnect(const char* text, int32_t code) override;
  bool IsClosed() const override;

  static Ssh2EngineFactory Factory(std::shared_ptr<EngineProbe> probe, bool honourDisconnect);

 private:
  std::shared_ptr<EngineProbe> probe_;
  bool honour_;
  PollEvent disconnected_;
};

}  // namespace qvn::test
