/*
 * Carries a session from first connect to its end on the session thread. RunGatewaySession opens
 * the gateway socket through the proxy or directly, exchanges identification lines, then hands the
 * socket to the engine that the protocol mode selects. Sockets and engines are published in the
 * shared state under its mutex, together with a test of the stop flag, so a Stop from another
 * thread either finds the new object or is noticed by the code publishing it. Failures come back
 * as false, with progress told through params.Notify.
 */
#include "ssh/gateway/gateway_connection.h"

#include <netinet/in.h>

#include <string>

#include "platform/name_resolver.h"
#include "platform/socket_io.h"
#include "ssh/session/client_version.h"
#include "ssh/transport/identification_exchange.h"
#include "ssh/link/proxy_client.h"
#include "ssh/session/proxy_settings.h"
#include "ssh/session/session_callback.h"

namespace qvn {
namespace {

constexpr int kMinimumSendBuffer = 16384;

void SetText(IKwByteString& text, const std::string& value) {
  text.Empty();
  text.Append(value.c_str());
}

}  // namespace

GatewaySessionState::GatewaySessionState()
    : engineFactory(CreateSsh2PortForward), ssh1EngineFactory(CreateSsh1PortForward) {
  settings.connectionParams.clientId = kClientId;
}

std::shared_ptr<SharedSocket> GatewaySessionState::Socket() const {
  std::lock_guard<std::mutex> lock(mutex);
  return socket;
}

void GatewaySessionState::PublishSocket(std::shared_ptr<SharedSocket> s) {
  // Stop sets its flag and looks at the socket under this same mutex, so one of the two sides is
  // bound to see the other.
  std::lock_guard<std::mutex> lock(mutex);
  socket = std::move(s);
  // A Stop that came while the socket was being made must not be lost.
  if (socket && stopFlag.load()) socket->Shutdown();
}

void GatewaySessionState::CloseSocket() {
  std::shared_ptr<SharedSocket> s;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The pointer leaves the state under the lock, so a second call finds null and does nothing,
    // and the shutdown itself runs unlocked.
    s = std::move(socket);
    socket = nullptr;
  }
  if (s) s->Shutdown();
}

void GatewaySessionState::ShutdownSocket() {
  if (auto s = Socket()) s->Shutdown();
}

std::shared_ptr<IKwSSH_v2_PortForward> GatewaySessionState::Engine() const {
  std::lock_guard<std::mutex> lock(mutex);
  return ssh2Engine;
}

std::shared_ptr<IKwSSH_v1_PortForward> GatewaySessionState::Ssh1Engine() const {
  std::lock_guard<std::mutex> lock(mutex);
  return ssh1Engine;
}

bool CreateAndConnectSocket(GatewaySessionState& state, uint32_t address) {
  IKwConnectionParams& params = state.settings.connectionParams;
  auto s = SharedSocket::CreateTcp();
  // Published before connecting, so that Stop can shut the socket down while the connect is still
  // waiting.
  if (s) state.PublishSocket(s);
  const int32_t port = params.port;
  // The range is tested on the 32-bit value because the cast below would wrap: 65558 would
  // silently become port 22. A bad port ends in the same failed event as a refused connect.
  bool ok = s && port > 0 && port <= 65535;
  if (ok) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(static_cast<uint16_t>(port));
    ok = ConnectSocket(*s, target, Deadline::AfterMs(state.timeouts.connectMs)) == IoStatus::kOk;
  }
  if (!ok) params.Notify(kEventConnection, kConnectFailed);
  return ok;
}

bool TryProxyConnect(GatewaySessionState& state, bool* connected) {
  IKwConnectionParams& params = state.settings.connectionParams;
  const IKwProxySettings& proxy = *state.settings.proxy;
  const char* host = params.host.GetString();
  // *connected is left untouched on this path; the caller may read it only after true.
  if (MatchProxyBypass(proxy, host)) return false;
  *connected = false;
  try {
    // No local look-up happens on the proxy path, so the host as configured stands in for the
    // address.
    params.ipText.CopyFrom(params.host);
    params.Notify(kEventConnection, kConnectTrying);
    auto s = SharedSocket::CreateTcp();
    // True with *connected false: the caller reports a failed connect and does not fall back to a
    // direct one.
    if (!s) return true;
    state.PublishSocket(s);
    IKwByteString line;
    FormatProxyUsageText(proxy, line);
    // The event carries a raw pointer into line, which is valid only until this block ends.
    params.Notify(kEventLogText, reinterpret_cast<intptr_t>(line.GetString()));
    ProxyWaits waits;
    waits.stop = &state.stopEvent;
    waits.connectMs = state.timeouts.connectMs;
    waits.stepMs = state.timeouts.proxyStepMs;
    IKwByteString errorText;
    *connected = ConnectThroughProxy(host, proxy, *s, params.port, params.ipText, errorText, waits);
    if (!*connected && !errorText.IsEmpty()) {
      params.Notify(kEventLogText, reinterpret_cast<intptr_t>(errorText.GetString()));
    }
  } catch (...) {
    *connected = false;
  }
  return true;
}

bool OpenGatewaySocket(GatewaySessionState& state) {
  IKwConnectionParams& params = state.settings.connectionParams;
  if (state.settings.proxy) {
    bool connected = false;
    // Only a host on the bypass list falls through to the direct path; a proxy that fails ends the
    // attempt. The outcome is reported here because TryProxyConnect itself announces just the
    // attempt.
    if (TryProxyConnect(state, &connected)) {
      params.Notify(kEventConnection, connected ? kConnectConnected : kConnectFailed);
      return connected;
    }
  }
  const char* host = params.host.GetString();
  uint32_t address = 0;
  // A literal IPv4 address skips the look-up and its events; anything else is resolved first.
  if (!ParseIPv4Address(host, &address)) {
    params.Notify(kEventResolve, kResolveStarting);
    ResolveStatus st = ResolveHostIPv4(host, &state.stopEvent, &address);
    // A Stop during the look-up ends the session here: it never goes on to
    // connect with an answer that came too late.
    if (st == ResolveStatus::kStopped || state.stopFlag.load()) return false;
    if (st != ResolveStatus::kFound) {
      params.Notify(kEventResolve, kResolveNotFound);
      return false;
    }
    // A name that stands for 0.0.0.0 would reach this machine (Linux takes
    // it as the local host): refused like the literal address.
    if (address == 0) {
      params.Notify(kEventResolve, kResolveNullAddress);
      return false;
    }
    params.Notify(kEventResolve, kResolveFound);
  } else if (address == 0) {
    params.Notify(kEventResolve, kResolveNullAddress);
    return false;
  }
  SetText(params.ipText, FormatIPv4Address(address));
  params.Notify(kEventConnection, kConnectTrying);
  // The failed event has already been sent by the callee, so nothing is reported here; success is
  // reported below, once the send buffer has been set.
  if (!CreateAndConnectSocket(state, address)) return false;
  if (auto s = state.Socket()) EnsureSendBuffer(*s, kMinimumSendBuffer);
  params.Notify(kEventConnection, kConnectConnected);
  return true;
}

bool ConnectGateway(GatewaySessionState& state) {
  bool ok = OpenGatewaySocket(state);
  if (ok) {
    auto s = state.Socket();
    // The identification deadline starts only now, so time spent on look-up and connect does not
    // count against it.
    ok = s && !state.stopFlag.load() &&
         ExchangeIdentification(state.settings.connectionParams, state.settings, *s,
                                Deadline::AfterMs(state.timeouts.identificationMs));
  }
  // Clearing the slot also makes the session's IsConnected answer false, as no engine exists yet.
  if (!ok) state.CloseSocket();
  return ok;
}

namespace {

// Makes the engine under the state's lock, unless Stop came first, so that
// a Stop from now on reaches it.
template <class Engine, class Factory>
std::shared_ptr<Engine> MakeEngine(GatewaySessionState& state, const Factory& factory,
                                   std::shared_ptr<Engine> GatewaySessionState::*slot) {
  // The factory runs with this mutex held, so it must not call Socket, Engine or anything else
  // that locks it: the mutex is not recursive. A factory that throws counts as one that returned
  // null, and the session then ends without a run.
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.stopFlag.load() || !factory) return nullptr;
  std::shared_ptr<Engine> engine;
  try {
    engine = factory();
  } catch (...) {
    engine = nullptr;
  }
  // Set before the engine is published and run, so Run starts with the final value.
  if (engine) engine->keepAliveSeconds = state.keepAliveSeconds;
  state.*slot = engine;
  return engine;
}

}  // namespace

void RunGatewaySession(GatewaySessionState& state) {
  IKwConnectionParams& params = state.settings.connectionParams;
  if (ConnectGateway(state)) {
    // The mode is read only after the version exchange, which may have settled it. With any mode
    // other than these two no engine is made and the session just closes.
    if (state.settings.protocolMode == kProtocolSsh2Only) {
      if (auto engine = MakeEngine(state, state.engineFactory, &GatewaySessionState::ssh2Engine)) {
        try {
          // Blocks this thread until the connection has ended. The engine stays in its slot
          // afterwards, so its session information can still be asked for.
          engine->Run(&state.settings.ssh2Prefs, &state.localMappings, state.Socket(), &params,
                      &state.remoteMappings);
        } catch (...) {
          engine->Disconnect(nullptr, 0);
        }
      }
    } else if (state.settings.protocolMode == kProtocolSsh1Only) {
      if (auto engine = MakeEngine(state, state.ssh1EngineFactory, &GatewaySessionState::ssh1Engine)) {
        try {
          engine->Run(state.Socket(), &state.settings.ssh1Prefs, &params, &state.localMappings,
                      &state.remoteMappings);
        } catch (...) {
          engine->Disconnect(nullptr, 0);
        }
      }
    }
  }
  // After a failed connect the slot is already empty and this does nothing.
  state.CloseSocket();
  params.Notify(kEventThreadEnded, kThreadEndedData);
}

}  // namespace qvn
