#pragma once
// A whole session in-process for forwarding tests against real gateways:
// the session object with its thread, a home folder of its own (known hosts
// land there; new host keys are accepted), the table order of algorithms,
// and the events recorded as the connection log. With protocol mode 1 or 2
// the session may run the SSH1 client (the SSH1 settings' defaults).

#include <memory>
#include <mutex>
#include <string>

#include "foundation/app_settings.h"
#include "session_test_support.h"
#include "ssh/gateway/gateway_session.h"
#include "support/temp_dir.h"

namespace qvn::test {

class ForwardSession {
 public:
  // sharedHome: a home folder another session uses too (known hosts, keys);
  // empty: one of its own.
  ForwardSession(int gatewayPort, const std::string& user, const std::string& password,
                 int32_t protocolMode = kProtocolSsh2Only, const std::string& sharedHome = "");
  ~ForwardSession();

  IKwPortMappingList& mappings() { return session->localMappings; }
  void AddStatic(int destinationPort, const char* host = "127.0.0.1") {
    mappings().AddMapping(host, 0, destinationPort, false);
  }
  void AddDynamic() { mappings().AddMapping(nullptr, 0, 0, false); }

  // Starts the thread and waits for "session started"; false (with the log
  // in Log()) when the session ended or failed instead.
  bool Start();
  // The n-th mapping's listening port, in list order after the start.
  int Port(int n);
  // Stop, then the end of the session thread; false when it did not end in time.
  bool Stop(uint32_t timeoutMs = 15000);
  std::string Log() const { return events.Dump(); }
  // Channels in the engine's list (-1 before the engine exists or once it
  // is gone); true once the count is n.
  int ChannelCount() const;
  bool WaitForChannelCount(int n, int timeoutMs = 20000) const;
  // One line per channel of the engine (states, windows, queue), for
  // failure messages.
  std::string DumpChannels() const;

  std::unique_ptr<IKwGatewaySession> session;
  EventRecorder events;

 private:
  TempDir home_;
  CAppSettings settings_;
  mutable std::mutex engineLock_;
  std::weak_ptr<IKwSSH_v2_PortForward> engine_;
  std::weak_ptr<IKwSSH_v1_PortForward> ssh1Engine_;

 public:
  // The SSH1 engine while it runs (null otherwise).
  std::shared_ptr<IKwSSH_v1_PortForward> Ssh1Engine() const;
  const std::string& home() const { return homePath_; }

 private:
  std::string homePath_;
};

}  // namespace qvn::test
