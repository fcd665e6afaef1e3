#pragma once
// IKwSSH_v2_PortForward: the SSH2 engine of a session: after the handshake
// it asks for the gateway's preset ports (when the profile allows them),
// listens on every mapping, reports the session started and runs the main
// loop; every accepted connection becomes a channel.
//
//   - Run (session thread): the whole life of the connection after the
//     identification lines: event (251, 2), handshake, listeners, (252, 2),
//     main loop; on failure (253, 2). Returns when the connection has ended;
//     true when the main loop was reached.
//   - Disconnect (any thread; Stop calls it with no text and code 550, the
//     run itself at its end): ends the connection once; later calls do
//     nothing. It never waits for another thread.
//   - IsClosed: true once the gateway socket is gone or marked closed; the
//     session's destructor stops a session only while this is false.
//
// Threads: one accept thread per listener and one thread per accepted
// connection (the forwarding host's, ssh/forward/forward_host.h), which
// negotiates SOCKS (dynamic mappings), opens the channel, waits for the
// gateway's answer and then relays both directions; the keep-alive thread
// when set. So that a short exchange waits for no thread to wake up, the
// accept thread itself sends the open of a fixed destination and answers a
// SOCKS 5 greeting that is already there, and the session thread sends what
// the client has sent by the time the gateway confirms. Each thread co-owns
// the engine, so nothing they use is freed under them; Run ends the waiting
// ones and waits up to 5000 ms for each before it returns. The engine must
// therefore be held by shared_ptr while it runs.
//
// The engine keeps its own reference to the gateway socket and wakes its
// threads with SharedSocket::Shutdown() (platform/socket.h).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <netinet/in.h>

#include "platform/socket.h"
#include "platform/thread.h"
#include "ssh/session/connection_params.h"
#include "ssh/session/port_mapping.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/forward/connection_tracker.h"
#include "ssh/forward/forward_host.h"

namespace qvn {

struct IKwKeepAlive;

class IKwSSH_v2_PortForward : public IKwSSH_v2_CLI, public std::enable_shared_from_this<IKwSSH_v2_PortForward> {
 public:
  IKwSSH_v2_PortForward();
  ~IKwSSH_v2_PortForward() override;

  virtual bool Run(IKwSsh2AlgorithmPrefs* prefs, IKwPortMappingList* localMappings,
                   std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                   IKwPortMappingList* remoteMappings);
  // First closes every forwarded connection and listener, then ends the
  // connection (IKwSSH_v2_CLI::Disconnect).
  void Disconnect(const char* text, int32_t code) override;
  virtual bool IsClosed() const;

  // Idle seconds after which a keep-alive goes out; 0 or less: off.
  int32_t keepAliveSeconds = 0;

  // --- steps of the run, public for tests ---
  // The gateway's preset ports join the local list (REQUEST_SUCCESS only).
  void RequestPresetPorts();
  // Preset ports when the list asks for them, then one listener per
  // mapping; a mapping that cannot listen keeps its Winsock error.
  void StartLocalListeners();
  // "tcpip-forward" for every remote mapping (this application has none).
  void RequestRemoteForwards();
  // Closes every listener and waits up to 5000 ms for each accept thread.
  void CloseListenerSockets();

 protected:
  // Attaches the transport to the socket; a Disconnect that came first
  // shuts it down at once.
  void SetSocket(std::shared_ptr<SharedSocket> socket);

 public:
  // The gateway socket (any thread).
  std::shared_ptr<SharedSocket> Socket() const;

 protected:
  // After a re-key, channel threads held back by it go on.
  bool RunKeyExchange(const uint8_t* payload, int32_t length) override;
  void OnChannelOpen(const uint8_t* payload, int32_t length) override;
  // Sends what the local client has sent already (often its whole request
  // and its end), so a short exchange does not wait for the connection's
  // thread to wake up.
  void OnChannelConfirmed(IKwSsh2Channel& channel) override;
  // Sends the client's n bytes prepared in the channel's packet, and when
  // `end`, the channel's EOF in the same segment.
  bool SendClientData(IKwSsh2Channel& channel, uint32_t n, bool end);

 private:
  friend struct ForwardedConnection;
  // The thread bodies guard themselves: a fault (out of memory, a callback
  // that throws) ends only the connection it happened in, is logged as a
  // warning, and the session goes on.
  // An accepted connection (accept thread): its channel and its thread.
  bool TakeAcceptedConnection(const std::shared_ptr<SharedSocket>& client, const IKwForwardTarget& target,
                              const sockaddr_in& peer);
  // The channel open toward host:port (the target's own for a fixed
  // destination) for the client at `peer`; false when not sent.
  bool OpenForClient(IKwSsh2Channel& channel, const IKwForwardTarget& target, const std::string& host, uint32_t port,
                     sockaddr_in peer);
  // What the accept thread did already for an accepted connection.
  enum class ConnectionStart { kNew, kOpened, kSocksGreeted };
  void ServeConnection(std::shared_ptr<IKwSsh2Channel> channel, const IKwForwardTarget& target, sockaddr_in peer,
                       ConnectionStart start);
  // `counted` is true while the connection counts as started.
  void ServeAcceptedConnection(const std::shared_ptr<IKwSsh2Channel>& channel, const IKwForwardTarget& target,
                               sockaddr_in peer, ConnectionStart start, bool& counted);
  void ServeRemoteConnection(std::shared_ptr<IKwSsh2Channel> channel, std::string host, uint32_t port);
  void ServeGatewayConnection(const std::shared_ptr<IKwSsh2Channel>& channel, const std::string& host, uint32_t port,
                              bool& confirmed, bool& counted);
  // A connection the gateway opened that we will not confirm.
  void RefuseGatewayOpen(IKwSsh2Channel& channel);
  void EndConnectionAfterFault(IKwSsh2Channel& channel) noexcept;
  void PostCountAfterFault(intptr_t data) noexcept;
  void ReportFault(const char* text) noexcept;
  void Relay(IKwSsh2Channel& channel);
  void TrackThread(const std::shared_ptr<IKwSsh2Channel>& channel);
  void JoinAllThreads();
  bool Stopping() const { return stopping_.load(); }

  IKwPortMappingList* localMappings_ = nullptr;
  IKwPortMappingList* remoteMappings_ = nullptr;
  std::shared_ptr<IKwKeepAlive> keepAlive_;

  // The listeners, their accept threads and the connection threads.
  IKwForwardHost host_;
  IKwConnectionTracker<IKwSsh2Channel> connections_;
  mutable std::mutex lock_;  // guards the members below
  std::shared_ptr<SharedSocket> socket_;
  std::atomic<bool> stopping_{false};
};

using Ssh2EngineFactory = std::function<std::shared_ptr<IKwSSH_v2_PortForward>()>;

std::shared_ptr<IKwSSH_v2_PortForward> CreateSsh2PortForward();

}  // namespace qvn
