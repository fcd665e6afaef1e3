#pragma once
// IKwGatewaySession: one running gateway session. The application builds it
// on Start, fills its settings from the profile, sets the callback and starts
// the session thread, which connects (directly or through the proxy),
// exchanges identification lines, runs the engine until the connection ends
// and reports (100, 12) as its last act. The application then deletes the
// session. The engine is the SSH2 one, or the SSH1 client when a caller set
// protocol mode 1 or 2 and the version exchange settled on SSH1 (the
// profile reader always asks for SSH2 only).
//
// Threads and lifetime:
//   - construction, StartThread, Stop and destruction: user-interface thread;
//   - everything the session thread touches (settings, mapping lists, socket,
//     engine) lives in a shared state that the thread co-owns. The destructor
//     waits 1900 ms for the thread, shuts the socket down, waits 1900 ms
//     again; if the thread still runs then, the destructor returns without
//     freeing anything it uses: the thread frees the state when it ends.
//   - from the start of the destructor no event is delivered any more; a
//     callback already blocked in a sent event is released by the
//     application's bridge (it is the one destroying the session), and even
//     if it is not, the destructor itself never waits longer than the two
//     bounded joins.

#include <cstdint>
#include <memory>

#include "platform/thread.h"
#include "ssh/session/connection_params.h"
#include "ssh/gateway/gateway_connection.h"
#include "ssh/session/port_mapping.h"
#include "ssh/forward/ssh2_port_forward.h"

namespace qvn {

inline constexpr uint32_t kSessionJoinTimeoutMs = 1900;

class IKwGatewaySession {
  // First member: the public references below point into it.
  std::shared_ptr<GatewaySessionState> state_;

 public:
  IKwGatewaySession();
  ~IKwGatewaySession();
  IKwGatewaySession(const IKwGatewaySession&) = delete;
  IKwGatewaySession& operator=(const IKwGatewaySession&) = delete;

  // Empties V_C and V_S and starts the session thread; false (no thread)
  // when the system refuses one.
  bool StartThread();
  // First call: sets the stop flag and ends the engine's connection
  // (Disconnect with code 550), or, while still connecting, shuts the
  // gateway socket down and interrupts any name look-up. Later calls shut
  // the gateway socket down.
  void Stop();
  // The destructor's test: an engine that is not closed, or, before the
  // engine exists, an open gateway socket.
  bool IsConnected() const;
  bool IsStopped() const { return state_->stopFlag.load(); }
  // The session information of the running engine (protocol, server
  // version, each direction's algorithms); false, text empty, before the
  // engine exists. Safe on any thread while the session thread re-keys.
  bool GetSessionInfoText(IKwByteString& text) const;

  // Filled by the profile reader and the application before StartThread.
  IKwSessionSettings& settings;
  IKwPortMappingList& localMappings;
  IKwPortMappingList& remoteMappings;  // never filled by this application
  int32_t& keepAliveSeconds;

  // How the thread makes its SSH2 engine (CreateSsh2PortForward unless set).
  void SetSsh2EngineFactory(Ssh2EngineFactory factory);
  // The same for the SSH1 engine (CreateSsh1PortForward unless set).
  void SetSsh1EngineFactory(Ssh1EngineFactory factory);
  // The waits of the connection (tests use short ones).
  void SetTimeouts(const GatewayTimeouts& timeouts);

 private:
  Thread thread_;
};

}  // namespace qvn
