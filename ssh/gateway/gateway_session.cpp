/*
 * The owner's side of a session: it starts the thread, stops it, answers questions about it and
 * tears it down. The thread works on a state it co-owns, never on this object, so the two can end
 * in either order. Settings, factories and timeouts are read by the thread without a lock and must
 * be in place before StartThread; the sockets and engines that change during the run are reached
 * through the state's mutex.
 */
#include "ssh/gateway/gateway_session.h"

#include "ssh/connection/ssh2_session_info.h"
#include "ssh/ssh1/ssh1_session_info.h"

namespace qvn {

IKwGatewaySession::IKwGatewaySession()
    : state_(std::make_shared<GatewaySessionState>()),
      settings(state_->settings),
      localMappings(state_->localMappings),
      remoteMappings(state_->remoteMappings),
      keepAliveSeconds(state_->keepAliveSeconds) {}

IKwGatewaySession::~IKwGatewaySession() {
  state_->settings.connectionParams.eventsMuted.store(true);
  // True from the start, so a session whose thread was never started still goes through the
  // clean-up below.
  bool ended = true;
  if (thread_.IsStarted()) {
    if (IsConnected()) Stop();
    ended = thread_.Join(kSessionJoinTimeoutMs);
    if (!ended) {
      state_->ShutdownSocket();
      // With the first wait this bounds the joins at 2 x 1900 = 3800 ms.
      ended = thread_.Join(kSessionJoinTimeoutMs);
    }
  }
  if (!ended) return;  // the running thread owns the state from here on
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ssh1Engine.reset();
    state_->ssh2Engine.reset();
  }
  state_->remoteMappings.FreeNodes();
  state_->localMappings.FreeNodes();
  state_->settings.Release();
  state_->CloseSocket();
}

bool IKwGatewaySession::StartThread() {
  state_->settings.connectionParams.V_C.Empty();
  state_->settings.connectionParams.V_S.Empty();
  // The thread captures this copy rather than the session object, which may be gone before the
  // thread is.
  std::shared_ptr<GatewaySessionState> state = state_;
  return thread_.Start([state] { RunGatewaySession(*state); });
}

void IKwGatewaySession::Stop() {
  std::shared_ptr<IKwSSH_v1_PortForward> ssh1;
  std::shared_ptr<IKwSSH_v2_PortForward> engine;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->stopFlag.load()) {
      if (state_->socket) state_->socket->Shutdown();
      return;
    }
    state_->stopFlag.store(true);
    state_->stopEvent.Set();
    ssh1 = state_->ssh1Engine;
    engine = state_->ssh2Engine;
    // With an engine present the socket is left open for its Disconnect, called below.
    if (!engine && !ssh1 && state_->socket) state_->socket->Shutdown();
  }
  // Called after the lock is released, on local references that keep the engines alive. The
  // constant serves here as the numeric code 550, not as an event.
  if (ssh1) ssh1->Disconnect(nullptr, kEventLogText);
  if (engine) engine->Disconnect(nullptr, kEventLogText);
}

bool IKwGatewaySession::IsConnected() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Once an engine exists, its answer alone counts and the socket slot is ignored. IsClosed runs
  // under the state's mutex and so must not lock it again.
  if (state_->ssh1Engine) return !state_->ssh1Engine->IsClosed();
  if (state_->ssh2Engine) return !state_->ssh2Engine->IsClosed();
  return state_->socket && !state_->socket->IsShutDown();
}

bool IKwGatewaySession::GetSessionInfoText(IKwByteString& text) const {
  if (std::shared_ptr<IKwSSH_v1_PortForward> ssh1 = state_->Ssh1Engine()) {
    BuildSsh1SessionInfoText(text, state_->settings.connectionParams.V_S.GetString(), *ssh1);
    return true;
  }
  std::shared_ptr<IKwSSH_v2_PortForward> engine = state_->Engine();
  if (!engine) {
    text.Empty();
    return false;
  }
  // The server's version line was written before the engine was published
  // (under the state's lock); the engine's own pointer to it is set on the
  // session thread.
  BuildSsh2SessionInfoText(text, state_->settings.connectionParams.V_S.GetString(), engine->OutgoingNames(),
                           engine->IncomingNames());
  return true;
}

void IKwGatewaySession::SetSsh2EngineFactory(Ssh2EngineFactory factory) {
  state_->engineFactory = std::move(factory);
}

void IKwGatewaySession::SetSsh1EngineFactory(Ssh1EngineFactory factory) {
  state_->ssh1EngineFactory = std::move(factory);
}

void IKwGatewaySession::SetTimeouts(const GatewayTimeouts& timeouts) {
  state_->timeouts = timeouts;
}

}  // namespace qvn
