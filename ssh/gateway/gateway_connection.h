#pragma once
// The shared state of a session and the code of its session thread: opening
// the gateway connection (directly or through the proxy), the version
// exchange, and the run of the engine.
//
// The gateway socket is kept here under a lock, so that Stop on the
// user-interface thread can shut it down at any time (SharedSocket rules,
// platform/socket.h); a socket published after a Stop is shut down at once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/poll_event.h"
#include "platform/socket.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/port_mapping.h"
#include "ssh/forward/ssh2_port_forward.h"
#include "ssh/ssh1/ssh1_port_forward.h"

namespace qvn {

struct GatewayTimeouts {
  int64_t connectMs = 30000;         // each TCP connect (gateway or proxy)
  int64_t proxyStepMs = 60000;       // each proxy request/reply step
  int64_t identificationMs = 60000;  // the whole version exchange
};

struct GatewaySessionState {
  GatewaySessionState();

  // The gateway connection; null when none.
  std::shared_ptr<SharedSocket> Socket() const;
  void PublishSocket(std::shared_ptr<SharedSocket> socket);
  // "Close the gateway socket": shut it down and forget it (the descriptor
  // closes when the engine lets go of its reference too).
  void CloseSocket();
  // Shut down without forgetting (Stop from another thread).
  void ShutdownSocket();
  std::shared_ptr<IKwSSH_v2_PortForward> Engine() const;
  std::shared_ptr<IKwSSH_v1_PortForward> Ssh1Engine() const;

  mutable std::mutex mutex;  // guards socket, ssh1Engine and ssh2Engine
  std::shared_ptr<SharedSocket> socket;
  std::shared_ptr<IKwSSH_v1_PortForward> ssh1Engine;  // protocol mode 2 only
  std::shared_ptr<IKwSSH_v2_PortForward> ssh2Engine;
  IKwSessionSettings settings;
  IKwPortMappingList localMappings;
  IKwPortMappingList remoteMappings;
  std::atomic<bool> stopFlag{false};
  int32_t keepAliveSeconds = 0;

  PollEvent stopEvent;  // set with the stop flag; ends name look-ups
  Ssh2EngineFactory engineFactory;
  Ssh1EngineFactory ssh1EngineFactory;
  GatewayTimeouts timeouts;
};

// The session thread's whole run; reports (100, 12) at its end.
void RunGatewaySession(GatewaySessionState& state);

// OpenGatewaySocket, then ExchangeIdentification; on failure the gateway
// socket is closed. True: connected, protocol mode 0 (SSH2) or 2 (SSH1).
bool ConnectGateway(GatewaySessionState& state);
bool OpenGatewaySocket(GatewaySessionState& state);
// False: reach the gateway directly. True: the proxy path was taken, and
// *connected tells its outcome.
bool TryProxyConnect(GatewaySessionState& state, bool* connected);
// A new socket as the session's, connected to address:port (network order
// address); reports (150, 12) on failure.
bool CreateAndConnectSocket(GatewaySessionState& state, uint32_t address);

}  // namespace qvn
