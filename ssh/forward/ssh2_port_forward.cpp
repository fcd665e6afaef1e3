#include "ssh/forward/ssh2_port_forward.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/name_resolver.h"
#include "platform/reply_poller.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "ssh/connection/keep_alive.h"
#include "ssh/connection/preset_ports.h"
#include "ssh/session/session_callback.h"
#include "ssh/forward/socks_server.h"
#include "ssh/link/tcp_connect.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

namespace {

constexpr uint32_t kOpenConnectFailed = 2;
constexpr int64_t kRemoteConnectMs = 30000;

void PostCount(IKwConnectionParams* params, intptr_t data) {
  if (params) params->Notify(kEventConnectionCount, data);
}

}  // namespace

IKwSSH_v2_PortForward::IKwSSH_v2_PortForward() {
  host_.onFault = [this](IKwForwardHost::Fault fault) {
    ReportFault(fault == IKwForwardHost::Fault::kListener ? kListenerFaultText : kConnectionFaultText);
  };
}

IKwSSH_v2_PortForward::~IKwSSH_v2_PortForward() {
  StopKeepAlive(keepAlive_);
  // Threads co-own the engine, so by now none of them runs.
}

std::shared_ptr<SharedSocket> IKwSSH_v2_PortForward::Socket() const {
  std::lock_guard<std::mutex> lock(lock_);
  return socket_;
}

void IKwSSH_v2_PortForward::SetSocket(std::shared_ptr<SharedSocket> socket) {
  std::lock_guard<std::mutex> lock(lock_);
  socket_ = socket;
  Attach(socket, ConnectionParams());
  if (stopping_.load() && socket_) socket_->Shutdown();
}

bool IKwSSH_v2_PortForward::IsClosed() const {
  if (stopping_.load()) return true;
  auto s = Socket();
  return !s || s->IsShutDown() || (Flags() & kSsh2Closed) != 0;
}

// ------------------------------------------------------------------ run

bool IKwSSH_v2_PortForward::Run(IKwSsh2AlgorithmPrefs* algorithmPrefs, IKwPortMappingList* localMappings,
                                std::shared_ptr<SharedSocket> socket, IKwConnectionParams* params,
                                IKwPortMappingList* remoteMappings) {
  prefs = algorithmPrefs;
  localMappings_ = localMappings;
  remoteMappings_ = remoteMappings;
  {
    std::lock_guard<std::mutex> lock(lock_);
    socket_ = socket;
    Attach(socket, params);
    if (stopping_.load() && socket_) socket_->Shutdown();
  }
  if (params) params->Notify(kEventHandshakeStarted, 2);
  try {
    if (!Stopping() && PerformHandshake()) {
      if (params) params->ReleaseCredentials();
      keepAlive_ = StartKeepAlive(keepAliveSeconds, std::static_pointer_cast<IKwSSH_v2_TransportLayer>(
                                                        std::shared_ptr<IKwSSH_v2_PortForward>(shared_from_this())));
      StartLocalListeners();
      RequestRemoteForwards();
      if (params) params->Notify(kEventSessionStarted, 2);
      SetWorkWhilePolling([this] { host_.TakeWaitingConnections(); });
      RunMainLoop();
      SetWorkWhilePolling(nullptr);
    }
  } catch (...) {
    // A fault ends the connection like any other end.
  }
  Disconnect(nullptr, 0);
  Close();
  JoinAllThreads();
  StopKeepAlive(keepAlive_);
  // The connection is gone, so no channel number means anything any more.
  // Releasing the records closes each local connection as soon as its own
  // thread is done with it: a client the gateway never closed is told now
  // (a reset for one whose data waits unread), not only when whoever owns
  // the engine lets go of it.
  for (const auto& channel : channels.Snapshot()) channels.RemoveChannel(channel->localId);
  if (params && !collectedServerText.IsEmpty())
    params->Notify(kEventLogText, reinterpret_cast<intptr_t>(collectedServerText.GetString()));
  if (!(Flags() & kSsh2MainLoop)) {
    if (params) params->Notify(kEventSessionDenied, 2);
    return false;
  }
  return true;
}

void IKwSSH_v2_PortForward::Disconnect(const char* text, int32_t code) {
  stopping_.store(true);
  SignalStop();
  host_.Stop();
  connections_.WakeAll();
  std::shared_ptr<SharedSocket> gateway;
  {
    std::lock_guard<std::mutex> lock(lock_);
    gateway = socket_;
  }
  if (!gateway) return;  // nothing attached yet: Run shuts the socket down when it comes
  // A sender blocked on a gateway that no longer reads holds the send lock:
  // the DISCONNECT waits for it only a moment, then breaks its send.
  IKwSSH_v2_CLI::Disconnect(text, code);
}

void IKwSSH_v2_PortForward::TrackThread(const std::shared_ptr<IKwSsh2Channel>& channel) {
  connections_.Track(channel);
}

void IKwSSH_v2_PortForward::JoinAllThreads() {
  host_.CloseListeners();
  // Connections accepted while the listeners ended are in the list too.
  std::vector<std::shared_ptr<IKwSsh2Channel>> connections = connections_.WakeAll();
  for (const auto& c : connections) c->relayThread.Join(kForwardThreadJoinMs);
  // The connection threads end, and the listening descriptors close, so
  // clients still waiting in their backlogs are refused instead of left
  // hanging.
  host_.Join();
  connections.clear();
  connections_.Forget();
}

bool IKwSSH_v2_PortForward::RunKeyExchange(const uint8_t* payload, int32_t length) {
  bool ok = IKwSSH_v2_CLI::RunKeyExchange(payload, length);
  WakeAllChannels();
  return ok;
}

// -------------------------------------------------------- preset ports

void IKwSSH_v2_PortForward::RequestPresetPorts() {
  if (!localMappings_) return;
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kMsgGlobalRequest);
  w.PutString(kPresetDirectTcpipName);
  w.PutBool(true);
  const uint8_t* reply = nullptr;
  int32_t n = 0;
  if (!SendPayloadAndWait(payload, {kMsgRequestSuccess, kMsgRequestFailure}, &reply, &n)) return;
  if (reply[0] != kMsgRequestSuccess || n <= 1) return;
  std::vector<IKwPresetPort> entries;
  if (!ParsePresetPortsReply(reply + 1, size_t(n) - 1, entries)) return;
  std::string refused;
  AddPresetMappings(std::move(entries), *localMappings_, &refused);
  if (!refused.empty()) {
    if (IKwConnectionParams* params = ConnectionParams())
      params->Notify(kEventWarning, reinterpret_cast<intptr_t>(refused.c_str()));
  }
}

// ----------------------------------------------------------- listeners

void IKwSSH_v2_PortForward::StartLocalListeners() {
  if (!localMappings_) return;
  if (localMappings_->flags & IKwPortMappingList::kUseServerPresetPorts) RequestPresetPorts();
  for (IKwPortMapping* m = localMappings_->first; m; m = m->next) {
    if (Stopping()) break;
    m->lastError = 0;
    const bool dynamic = !m->preset && !m->destinationHost;
    uint32_t address = 0;
    if (!ListenAddressOf(*m, dynamic, htonl(localMappings_->EffectiveBindAddress()), &address)) continue;
    std::shared_ptr<IKwSSH_v2_PortForward> self = shared_from_this();
    host_.StartListener(
        *m, address, self,
        [this](const std::shared_ptr<SharedSocket>& client, const IKwForwardTarget& target, const sockaddr_in& peer) {
          return TakeAcceptedConnection(client, target, peer);
        },
        [this] { return !Stopping() && !IKwSSH_v2_CLI::IsClosed(); });
  }
}

void IKwSSH_v2_PortForward::CloseListenerSockets() { host_.CloseListeners(); }

bool IKwSSH_v2_PortForward::TakeAcceptedConnection(const std::shared_ptr<SharedSocket>& client,
                                                   const IKwForwardTarget& target, const sockaddr_in& peer) {
  std::shared_ptr<IKwSsh2Channel> channel;
  try {
    channel = channels.CreateChannel([&](IKwSsh2Channel& c) {
      c.localSocket = client;
      c.keepAlive = keepAlive_;
    });
    if (!channel) return false;
    // A fixed destination is asked for at once: the gateway's round trip
    // then overlaps the hand-over to the connection's thread. A SOCKS 5
    // greeting that is there already is answered at once for the same
    // reason; the rest of SOCKS may wait, so it is left to that thread.
    ConnectionStart start = ConnectionStart::kNew;
    if (!target.dynamic) {
      if (!OpenForClient(*channel, target, target.host, target.port, peer)) {
        channel->SetState(kChannelFailed | kChannelClosedByUs);
        channels.RemoveChannel(channel->localId);
        return false;
      }
      start = ConnectionStart::kOpened;
    } else if (AnswerSocks5GreetingAtOnce(*client)) {
      start = ConnectionStart::kSocksGreeted;
    }
    std::shared_ptr<IKwSSH_v2_PortForward> self = shared_from_this();
    // The connection's own thread: a slow SOCKS client never holds up the
    // listener or the other connections.
    if (!host_.RunOnConnectionThread(self, [self, channel, target, peer, start] {
          self->ServeConnection(channel, target, peer, start);
        })) {
      channels.RemoveChannel(channel->localId);
      return false;
    }
    TrackThread(channel);
  } catch (...) {
    // Out of memory handing the connection over: only this one is lost.
    if (channel) channels.RemoveChannel(channel->localId);
    ReportFault(kListenerFaultText);
    return false;
  }
  // A Stop that took its list of connections before this one was added.
  if (Stopping()) {
    client->Shutdown();
    channel->wake.Set();
  }
  return true;
}

void IKwSSH_v2_PortForward::ReportFault(const char* text) noexcept {
  try {
    if (IKwConnectionParams* params = ConnectionParams()) params->Notify(kEventWarning, reinterpret_cast<intptr_t>(text));
  } catch (...) {
  }
}

void IKwSSH_v2_PortForward::EndConnectionAfterFault(IKwSsh2Channel& channel) noexcept {
  try {
    if (channel.PeerState() & (kPeerWaitingForConfirmation | kPeerOpenRefused)) {
      // Not open (or no longer): the number goes, and an answer that is
      // still on its way finds no channel.
      channel.SetState(kChannelClosedByUs);
      channels.RemoveChannel(channel.localId);
    } else if (!(channel.State() & kChannelClosedByUs) && !IKwSSH_v2_CLI::IsClosed()) {
      SendChannelEof(channel);
      SendChannelClose(channel);
    } else {
      channel.SetState(kChannelClosedByUs);
    }
  } catch (...) {
    channel.SetState(kChannelClosedByUs);
  }
  if (channel.localSocket) channel.localSocket->Shutdown();
  ReportFault(kConnectionFaultText);
}

void IKwSSH_v2_PortForward::PostCountAfterFault(intptr_t data) noexcept {
  try {
    PostCount(ConnectionParams(), data);
  } catch (...) {
  }
}

// ------------------------------------------------------- connections

bool IKwSSH_v2_PortForward::OpenForClient(IKwSsh2Channel& channel, const IKwForwardTarget& target,
                                          const std::string& host, uint32_t port, sockaddr_in peer) {
  if (Stopping()) return false;
  const std::string originator = FormatIPv4Address(peer.sin_addr.s_addr);
  const uint32_t originatorPort = ntohs(peer.sin_port);
  return target.preset ? OpenPresetDirectTcpip(channel, port, originator.c_str(), originatorPort)
                       : OpenDirectTcpip(channel, host.c_str(), port, originator.c_str(), originatorPort);
}

void IKwSSH_v2_PortForward::ServeConnection(std::shared_ptr<IKwSsh2Channel> channel, const IKwForwardTarget& target,
                                            sockaddr_in peer, ConnectionStart start) {
  bool counted = false;
  try {
    ServeAcceptedConnection(channel, target, peer, start, counted);
  } catch (...) {
    // Out of memory (or a callback that threw): this connection ends, the
    // session and the other connections go on.
    EndConnectionAfterFault(*channel);
    if (counted) PostCountAfterFault(kCountLocalEnded);
  }
}

void IKwSSH_v2_PortForward::ServeAcceptedConnection(const std::shared_ptr<IKwSsh2Channel>& channel,
                                                    const IKwForwardTarget& target, sockaddr_in peer,
                                                    ConnectionStart start, bool& counted) {
  SharedSocket& client = *channel->localSocket;
  IKwConnectionParams* params = ConnectionParams();
  int socksVersion = 0;
  if (start != ConnectionStart::kOpened) {
    IKwSocksRequest request;
    // A client that has just connected, or has our answer to its greeting,
    // is sending its next bytes now.
    AwaitReadableBriefly(client);
    bool ok = ReadSocksRequest(client, request, kSocksReadTimeoutMs, start == ConnectionStart::kSocksGreeted);
    socksVersion = request.version;
    if (!ok) {
      SendSocksFailure(client, socksVersion);
      channels.RemoveChannel(channel->localId);
      client.Shutdown();
      return;
    }
    // The session thread sends the success reply when the gateway confirms:
    // at once, and ahead of whatever the destination says first.
    channel->ExpectOpenReply(SocksSuccessReply(socksVersion));
    if (!OpenForClient(*channel, target, request.host, request.port, peer)) {
      channel->SetState(kChannelFailed | kChannelClosedByUs);
      channels.RemoveChannel(channel->localId);
      if (channel->ClaimOpenReply()) SendSocksFailure(client, socksVersion);
      client.Shutdown();
      return;
    }
  }
  // The gateway's answer, or Stop.
  for (;;) {
    channel->wake.Reset();
    if (!(channel->PeerState() & kPeerWaitingForConfirmation)) break;
    if ((channel->State() & kChannelClosedByUs) || Stopping() || client.IsShutDown()) break;
    channel->wake.Wait(Deadline::Never());
  }
  if ((channel->PeerState() & (kPeerWaitingForConfirmation | kPeerOpenRefused)) ||
      (channel->State() & kChannelClosedByUs)) {
    // Refused (the session thread freed the number already), or stopped
    // while waiting: the client hears a failure, never a success (unless
    // the confirmation came first and its success is out already).
    channel->SetState(kChannelClosedByUs);
    if (channel->ClaimOpenReply()) SendSocksFailure(client, socksVersion);
    client.Shutdown();
    return;
  }
  PostCount(params, kCountLocalStarted);
  counted = true;
  // A SOCKS client sends its first bytes as soon as it has our reply.
  if (socksVersion != 0 && !channel->LocalWriteFailed()) AwaitReadableBriefly(client);
  Relay(*channel);
  counted = false;
  PostCount(params, kCountLocalEnded);
}

void IKwSSH_v2_PortForward::OnChannelConfirmed(IKwSsh2Channel& channel) {
  // One read that never blocks, within the window; the relay goes on from
  // there (it sees the end of the stream again and sends no second EOF).
  if (!channel.localSocket || (channel.State() & kChannelClosedByUs) || (Flags() & kSsh2KexRunning)) return;
  const uint32_t limit = ChannelDataLimit(channel);
  uint8_t* data = limit > 0 ? PrepareChannelData(channel, limit) : nullptr;
  if (!data) return;
  const int fd = channel.localSocket->fd();
  const ssize_t got = ::recv(fd, data, limit, MSG_DONTWAIT);
  if (got < 0) return;
  uint8_t next = 0;
  const bool end = got == 0 || (uint32_t(got) < limit && ::recv(fd, &next, 1, MSG_DONTWAIT | MSG_PEEK) == 0);
  if (got == 0) {
    SendChannelEof(channel);
    return;
  }
  if (channel.keepAlive) channel.keepAlive->outgoingTraffic.fetch_add(1, std::memory_order_relaxed);
  SendClientData(channel, uint32_t(got), end);
}

bool IKwSSH_v2_PortForward::SendClientData(IKwSsh2Channel& channel, uint32_t n, bool end) {
  if (!end) return SendPreparedChannelData(channel, n);
  // Data and its end together in one segment: the gateway reads both at
  // once and passes them on together.
  auto gateway = Socket();
  const int one = 1, zero = 0;
  if (gateway) ::setsockopt(gateway->fd(), IPPROTO_TCP, TCP_CORK, &one, sizeof(one));
  const bool sent = SendPreparedChannelData(channel, n);
  if (sent) SendChannelEof(channel);
  if (gateway) ::setsockopt(gateway->fd(), IPPROTO_TCP, TCP_CORK, &zero, sizeof(zero));
  return sent;
}

void IKwSSH_v2_PortForward::Relay(IKwSsh2Channel& channel) {
  SharedSocket& local = *channel.localSocket;
  bool localEof = false;
  bool writeShut = false;
  // The wake event is drained only after poll() saw it set: every change is
  // checked again below after the drain, and a later Set() makes the next
  // poll() return at once, so nothing is missed and a busy stream saves a
  // read() per packet.
  bool wakeSeen = true;
  // The last read filled its buffer: more is very likely waiting, so the
  // next read goes first and poll() runs only when the socket is empty.
  bool readAhead = false;
  channel.relaying.store(true, std::memory_order_release);
  for (;;) {
    if (wakeSeen) channel.wake.Reset();
    wakeSeen = false;
    const uint8_t peer = channel.PeerState();
    // Our answer to the gateway's CLOSE marks the channel closed by us as
    // well; what the gateway sent before its CLOSE still goes to the client
    // (below, until the queue is empty).
    const bool closedByUs = (channel.State() & kChannelClosedByUs) && !(peer & kPeerCloseReceived);
    if (closedByUs || local.IsShutDown() || IKwSSH_v2_CLI::IsClosed()) break;
    if (!channel.FlushQueue()) break;  // the local client stopped taking data
    ReplenishWindow(channel);
    const bool queued = channel.HasQueuedData();
    if (!queued) {
      if (peer & kPeerCloseReceived) break;
      if ((peer & kPeerEofReceived) && !writeShut) writeShut = channel.ShutDownLocalWriteWhenDrained();
      if (localEof && (peer & kPeerEofReceived)) break;
    }
    const bool canRead = !localEof && !(peer & kPeerCloseReceived) && !(Flags() & kSsh2KexRunning) &&
                         ChannelDataLimit(channel) > 0;
    if (!(canRead && readAhead)) {
      readAhead = false;
      const IKwLocalConnection::Wait ready = channel.WaitForLocal(canRead, queued, &wakeSeen);
      if (ready == IKwLocalConnection::Wait::kStopped || ready == IKwLocalConnection::Wait::kFailed) break;
      if (ready != IKwLocalConnection::Wait::kReadable) continue;
    }
    if (Flags() & kSsh2KexRunning) continue;  // began while we waited
    const uint32_t limit = ChannelDataLimit(channel);
    uint8_t* data = PrepareChannelData(channel, limit);
    if (!data) break;
    ssize_t got = ::recv(local.fd(), data, limit, MSG_DONTWAIT);
    readAhead = got > 0 && uint32_t(got) == limit;
    if (got > 0) {
      if (channel.keepAlive) channel.keepAlive->outgoingTraffic.fetch_add(1, std::memory_order_relaxed);
      // A short read may have met the end of the stream as well.
      uint8_t next = 0;
      const bool end = !readAhead && ::recv(local.fd(), &next, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
      if (!SendClientData(channel, uint32_t(got), end)) break;
      localEof = end;
    } else if (got == 0) {
      localEof = true;
      SendChannelEof(channel);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      break;  // reset by the local client
    }
  }
  if (!(channel.State() & kChannelClosedByUs) && !IKwSSH_v2_CLI::IsClosed()) {
    SendChannelEof(channel);
    SendChannelClose(channel);
  } else {
    channel.SetState(kChannelClosedByUs);
  }
  local.Shutdown();
}

// ------------------------------------------------------ remote forwards

void IKwSSH_v2_PortForward::RequestRemoteForwards() {
  if (!remoteMappings_) return;
  for (IKwPortMapping* m = remoteMappings_->first; m && !IKwSSH_v2_CLI::IsClosed(); m = m->next) {
    IKwByteString payload;
    SshWriter w(payload);
    w.PutByte(kMsgGlobalRequest);
    w.PutString("tcpip-forward");
    w.PutBool(true);
    const char* bind = m->bindAddress ? m->bindAddress
                       : (remoteMappings_->flags & IKwPortMappingList::kAllowOtherHosts) ? "0.0.0.0"
                                                                                          : "127.0.0.1";
    w.PutString(bind);
    w.PutUint32(uint32_t(m->localPort));
    const uint8_t* reply = nullptr;
    int32_t n = 0;
    if (!SendPayloadAndWait(payload, {kMsgRequestSuccess, kMsgRequestFailure}, &reply, &n)) return;
    if (reply[0] == kMsgRequestSuccess) {
      if (m->localPort == 0 && n >= 5) m->localPort = int32_t(LoadUint32(reply + 1));
    } else {
      m->lastError = int32_t(WSAEINVAL);
    }
  }
}

void IKwSSH_v2_PortForward::OnChannelOpen(const uint8_t* payload, int32_t length) {
  SshReader r(payload + 1, size_t(length) - 1);
  std::string_view type, address;
  uint32_t sender = 0, window = 0, maxPacket = 0, port = 0;
  if (!r.ReadString(type) || type != "forwarded-tcpip" || !remoteMappings_) {
    IKwSSH_v2_CLI::OnChannelOpen(payload, length);
    return;
  }
  r.ReadUint32(sender);
  r.ReadUint32(window);
  r.ReadUint32(maxPacket);
  // The address is matched as a C string: one with a zero byte inside
  // ("127.0.0.1\0...") is no address of ours.
  r.ReadCString(address);
  r.ReadUint32(port);
  IKwPortMapping* m = nullptr;
  if (r.ok() && port <= 65535) {
    std::string bind(address);
    m = remoteMappings_->FindMapping(bind.c_str(), int32_t(port));
  }
  std::shared_ptr<SharedSocket> local = m && m->destinationHost ? SharedSocket::CreateTcp() : nullptr;
  std::shared_ptr<IKwSsh2Channel> channel;
  if (local) {
    channel = channels.CreateChannel([&](IKwSsh2Channel& c) {
      c.remoteId.store(sender);
      c.remoteWindow.store(window);
      c.remoteMaxPacket.store(maxPacket);
      c.ClearPeerState(kPeerWaitingForConfirmation);
      c.keepAlive = keepAlive_;
      c.localSocket = local;
    });
  }
  if (!channel) {
    SendChannelOpenFailure(sender, kOpenConnectFailed);
    return;
  }
  std::shared_ptr<IKwSSH_v2_PortForward> self = shared_from_this();
  std::string host = m->destinationHost;
  uint32_t destination = uint32_t(m->destinationPort);
  if (!channel->relayThread.Start([self, channel, host, destination] {
        self->ServeRemoteConnection(channel, host, destination);
      })) {
    channels.RemoveChannel(channel->localId);
    SendChannelOpenFailure(sender, kOpenConnectFailed);
    return;
  }
  TrackThread(channel);
  if (Stopping()) channel->wake.Set();
}

void IKwSSH_v2_PortForward::ServeRemoteConnection(std::shared_ptr<IKwSsh2Channel> channel, std::string host,
                                                  uint32_t port) {
  bool confirmed = false;
  bool counted = false;
  try {
    ServeGatewayConnection(channel, host, port, confirmed, counted);
  } catch (...) {
    if (confirmed) {
      EndConnectionAfterFault(*channel);
    } else {
      RefuseGatewayOpen(*channel);
      ReportFault(kConnectionFaultText);
    }
    if (counted) PostCountAfterFault(kCountRemoteEnded);
  }
}

void IKwSSH_v2_PortForward::RefuseGatewayOpen(IKwSsh2Channel& channel) {
  channel.SetState(kChannelFailed | kChannelClosedByUs);
  channels.RemoveChannel(channel.localId);
  SendChannelOpenFailure(channel.remoteId.load(), kOpenConnectFailed);
  channel.localSocket->Shutdown();
}

void IKwSSH_v2_PortForward::ServeGatewayConnection(const std::shared_ptr<IKwSsh2Channel>& channel,
                                                   const std::string& host, uint32_t port, bool& confirmed,
                                                   bool& counted) {
  // Stop ends the look-up through the stop event and the connect through
  // the channel's socket, which it shuts down.
  const Deadline deadline = Deadline::AfterMs(kRemoteConnectMs);
  uint32_t address = 0;
  bool ok = port >= 1 && port <= 65535 && ResolveConnectAddress(host.c_str(), &StopEvent(), deadline, &address);
  std::shared_ptr<SharedSocket> s = channel->localSocket;
  if (ok) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(uint16_t(port));
    ok = !Stopping() && ConnectSocket(*s, target, deadline) == IoStatus::kOk;
  }
  if (!ok) {
    RefuseGatewayOpen(*channel);
    return;
  }
  confirmed = true;
  SendChannelOpenConfirmation(*channel);
  IKwConnectionParams* params = ConnectionParams();
  PostCount(params, kCountRemoteStarted);
  counted = true;
  Relay(*channel);
  counted = false;
  PostCount(params, kCountRemoteEnded);
}

std::shared_ptr<IKwSSH_v2_PortForward> CreateSsh2PortForward() { return std::make_shared<IKwSSH_v2_PortForward>(); }

}  // namespace qvn
