#pragma once
// IKwSSH_v2_PortForward: the SSH2 engine of a session as the session thread,
// Stop and the session's destructor see it.
//
//   - Run (session thread): the whole life of the connection after the
//     identification lines: event (251, 2), handshake, listeners, (252, 2),
//     main loop; on failure (253, 2). Returns when the connection has ended;
//     true when the main loop was reached.
//   - Disconnect (any thread; Stop calls it with no text and code 550, the
//     run itself at its end): ends the connection once; later calls do
//     nothing. It must not wait for the session thread.
//   - IsClosed: true once the transport's socket is gone or marked closed;
//     the destructor stops a session only while this is false.
//
// The engine keeps its own reference to the gateway socket. It wakes its
// threads with SharedSocket::Shutdown() and lets the descriptor close when
// the last reference goes (platform/socket.h).
//
// The session creates engines through a factory (CreateSsh2PortForward by
// default), so that the session can be tested with a stand-in engine.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/socket.h"
#include "ssh/connection_params.h"
#include "ssh/port_mapping.h"
#include "ssh/ssh2_algorithm_prefs.h"

namespace qvn {

class IKwSSH_v2_PortForward {
 public:
  IKwSSH_v2_PortForward() = default;
  virtual ~IKwSSH_v2_PortForward() = default;
  IKwSSH_v2_PortForward(const IKwSSH_v2_PortForward&) = delete;
  IKwSSH_v2_PortForward& operator=(const IKwSSH_v2_PortForward&) = delete;

  virtual bool Run(IKwSsh2AlgorithmPrefs* prefs, IKwPortMappingList* localMappings,
                   std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                   IKwPortMappingList* remoteMappings);
  virtual void Disconnect(const char* text, int32_t code);
  virtual bool IsClosed() const;

  // Idle seconds after which a keep-alive goes out; 0 or less: off.
  int32_t keepAliveSeconds = 0;

 protected:
  std::shared_ptr<SharedSocket> Socket() const;
  void SetSocket(std::shared_ptr<SharedSocket> socket);

 private:
  mutable std::mutex socketMutex_;
  std::shared_ptr<SharedSocket> socket_;
  std::atomic<bool> closed_{false};
};

using Ssh2EngineFactory = std::function<std::shared_ptr<IKwSSH_v2_PortForward>()>;

std::shared_ptr<IKwSSH_v2_PortForward> CreateSsh2PortForward();

}  // namespace qvn
