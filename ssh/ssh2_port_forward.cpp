/*
 * Keeps the gateway socket and ends the connection when any thread asks. The mutex guards the
 * pointer; closed_ is atomic and is not cleared again, so one engine serves one connection.
 */
#include "ssh/ssh2_port_forward.h"

#include "ssh/session_callback.h"

namespace qvn {

// The handshake is not built yet: the run announces the SSH2 session and
// reports it denied, which ends the session cleanly.
bool IKwSSH_v2_PortForward::Run(IKwSsh2AlgorithmPrefs*, IKwPortMappingList*,
                                std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                                IKwPortMappingList*) {
  SetSocket(std::move(socket));
  if (params) params->Notify(kEventHandshakeStarted, 2);
  Disconnect(nullptr, 0);
  if (params) params->Notify(kEventSessionDenied, 2);
  return false;
}

void IKwSSH_v2_PortForward::Disconnect(const char*, int32_t) {
  // The exchange lets one caller through, so repeated or simultaneous calls shut the socket down
  // once.
  if (closed_.exchange(true)) return;
  if (auto s = Socket()) s->Shutdown();
}

std::shared_ptr<SharedSocket> IKwSSH_v2_PortForward::Socket() const {
  std::lock_guard<std::mutex> lock(socketMutex_);
  return socket_;
}

void IKwSSH_v2_PortForward::SetSocket(std::shared_ptr<SharedSocket> socket) {
  std::lock_guard<std::mutex> lock(socketMutex_);
  socket_ = std::move(socket);
  // A Disconnect that found no socket has already set closed_; checking it after the store ends
  // the late socket too.
  if (closed_.load() && socket_) socket_->Shutdown();
}

bool IKwSSH_v2_PortForward::IsClosed() const {
  auto s = Socket();
  return closed_.load() || !s || s->IsShutDown();
}

std::shared_ptr<IKwSSH_v2_PortForward> CreateSsh2PortForward() {
  return std::make_shared<IKwSSH_v2_PortForward>();
}

}  // namespace qvn
