#pragma once
// IKwSSH_v1_PortForward: the SSH1 engine of a session. After the handshake
// it asks the server for the remote mappings, starts the shell (SSH1 takes
// no set-up requests after it), listens on every local mapping, reports the
// session started and runs the main loop; every accepted connection becomes
// a channel, and so does every connection the server opens toward a remote
// mapping.
//
//   - Run (session thread): event (251, 1), handshake, remote forwards,
//     shell, listeners, (252, 1), keep-alive, main loop; on failure
//     (253, 1). Returns when the connection has ended; true when the main
//     loop was reached.
//   - Disconnect (any thread; Stop calls it with no text and code 550):
//     closes the forwarded connections and listeners and ends the
//     connection, once. It never waits for another thread; Run waits for
//     them (up to 5000 ms each) before it returns.
//
// Threads: one accept thread per listener; every connection runs on a
// connection thread of the shared forwarding host: the SOCKS request of a
// dynamic mapping, the PORT_OPEN, the wait for the server's answer and the
// relay of local data into the channel; for the server's openings the
// connect to the destination. The session thread handles every incoming
// message and writes the server's data to the local sockets without ever
// blocking on one (see ssh1_channel.h for the pause of a slow client). Each
// thread co-owns the engine, so it must be held by shared_ptr while it runs.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/poll_event.h"
#include "ssh/forward/connection_tracker.h"
#include "ssh/forward/forward_host.h"
#include "ssh/session/port_mapping.h"
#include "ssh/ssh1/ssh1_channel.h"
#include "ssh/ssh1/ssh1_transport.h"

namespace qvn {

struct IKwKeepAlive;

class IKwSSH_v1_PortForward : public IKwSSH_v1, public std::enable_shared_from_this<IKwSSH_v1_PortForward> {
 public:
  IKwSSH_v1_PortForward();
  ~IKwSSH_v1_PortForward() override;

  virtual bool Run(std::shared_ptr<SharedSocket> socket, IKwSsh1Prefs* prefs, IKwConnectionParams* params,
                   IKwPortMappingList* localMappings, IKwPortMappingList* remoteMappings);
  void Disconnect(const char* text, int32_t code) override;

  // Idle seconds after which a keep-alive goes out; 0 or less: off.
  int32_t keepAliveSeconds = 0;

  // --- steps of the run, public for tests ---
  // One listener per local mapping: its bind text, else 0.0.0.0 when the
  // list lets other hosts in, else 127.0.0.1.
  void StartLocalListeners();
  // CMSG_PORT_FORWARD_REQUEST for every remote mapping; a refused one, or
  // one without a destination, keeps 10022.
  void RequestRemoteForwards();

  IKwSsh1ChannelList channels;

 protected:
  bool OnChannelMessage(const uint8_t* payload, int32_t length) override;
  void OnFailureMessage() override;

 private:
  // The thread bodies guard themselves: a fault (out of memory, a callback
  // that throws) ends only the connection it happened in, is logged as a
  // warning, and the session goes on. `counted` is true while the
  // connection counts as started.
  bool Accept(const std::shared_ptr<SharedSocket>& client, const IKwForwardTarget& target);
  void ServeLocal(const std::shared_ptr<IKwSsh1Channel>& channel, const IKwForwardTarget& target);
  void ServeLocalConnection(const std::shared_ptr<IKwSsh1Channel>& channel, const IKwForwardTarget& target,
                            bool& counted);
  void ServeServerOpened(const std::shared_ptr<IKwSsh1Channel>& channel, const std::string& host, uint32_t port);
  void ServeServerOpenedConnection(const std::shared_ptr<IKwSsh1Channel>& channel, const std::string& host,
                                   uint32_t port, bool& counted);
  void EndAfterFault(IKwSsh1Channel& channel, intptr_t endedCount) noexcept;
  void ReportFault(const char* text) noexcept;
  void Relay(IKwSsh1Channel& channel);
  void OnServerPortOpen(const uint8_t* data, size_t length);
  void OnOpenConfirmation(IKwSsh1Channel& channel, uint32_t remoteId);
  void OnChannelData(IKwSsh1Channel& channel, const uint8_t* data, uint32_t n);
  // The channel is refused or gone before it was confirmed: its client
  // hears the failure (once) and its socket closes.
  void EndUnconfirmed(const std::shared_ptr<IKwSsh1Channel>& channel, int socksVersion);
  void TrackThread(const std::shared_ptr<IKwSsh1Channel>& channel);
  bool SendPortOpen(IKwSsh1Channel& channel, const std::string& host, uint32_t port);
  bool SendChannelClose(IKwSsh1Channel& channel);
  // Once per channel, whoever sees the server's CLOSE and the end of the
  // local side last.
  bool SendCloseConfirmation(IKwSsh1Channel& channel);
  // The channel's number is released once both sides' CLOSEs were taken in.
  void FinishIfDone(IKwSsh1Channel& channel);
  // The local side has ended (the relay, a refusal, a stop).
  void EndLocalSide(IKwSsh1Channel& channel);
  bool SendChannelMessage(uint8_t number, uint32_t recipient);
  void JoinAllThreads();
  bool Stopping() const { return host_.Stopping(); }

  IKwPortMappingList* localMappings_ = nullptr;
  IKwPortMappingList* remoteMappings_ = nullptr;
  std::shared_ptr<IKwKeepAlive> keepAlive_;
  IKwForwardHost host_;
  PollEvent stopEvent_;  // set by Disconnect; ends connects to the server's destinations
  IKwConnectionTracker<IKwSsh1Channel> connections_;
};

using Ssh1EngineFactory = std::function<std::shared_ptr<IKwSSH_v1_PortForward>()>;

std::shared_ptr<IKwSSH_v1_PortForward> CreateSsh1PortForward();

}  // namespace qvn
