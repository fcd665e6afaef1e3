#include "ssh/ssh1/ssh1_port_forward.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/win_error.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/connection/keep_alive.h"
#include "ssh/connection/ssh2_channel_constants.h"
#include "ssh/forward/socks_server.h"
#include "ssh/link/tcp_connect.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_messages.h"

namespace qvn {

namespace {

constexpr int64_t kRemoteConnectMs = 30000;
// How often a session thread paused by a slow local client looks whether
// the session still runs while the client takes nothing.
constexpr uint32_t kDrainCheckMs = 100;
// Message number, recipient channel, string length.
constexpr int32_t kDataHeader = 9;

}  // namespace

IKwSSH_v1_PortForward::IKwSSH_v1_PortForward() {
  host_.onFault = [this](IKwForwardHost::Fault fault) {
    ReportFault(fault == IKwForwardHost::Fault::kListener ? kListenerFaultText : kConnectionFaultText);
  };
}

void IKwSSH_v1_PortForward::ReportFault(const char* text) noexcept {
  try {
    Notify(kEventWarning, reinterpret_cast<intptr_t>(text));
  } catch (...) {
  }
}

void IKwSSH_v1_PortForward::EndAfterFault(IKwSsh1Channel& channel, intptr_t endedCount) noexcept {
  try {
    if (!(channel.State() & kSsh1ChannelConfirmed)) {
      // Not open: the number goes, and an answer still on its way finds no
      // channel.
      channel.SetState(kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent);
      channels.RemoveChannel(channel.localId);
    } else if (!IsClosed()) {
      SendChannelClose(channel);
    }
    EndLocalSide(channel);
    if (endedCount) Notify(kEventConnectionCount, endedCount);
  } catch (...) {
    channel.MarkEnded();
    if (channel.localSocket) channel.localSocket->Shutdown();
  }
  ReportFault(kConnectionFaultText);
}

IKwSSH_v1_PortForward::~IKwSSH_v1_PortForward() { StopKeepAlive(keepAlive_); }

// ------------------------------------------------------------------ run

bool IKwSSH_v1_PortForward::Run(std::shared_ptr<SharedSocket> socket, IKwSsh1Prefs* prefs,
                                IKwConnectionParams* params, IKwPortMappingList* localMappings,
                                IKwPortMappingList* remoteMappings) {
  localMappings_ = localMappings;
  remoteMappings_ = remoteMappings;
  Attach(std::move(socket), prefs, params);
  Notify(kEventHandshakeStarted, 1);
  try {
    if (!Stopping() && PerformHandshake()) {
      RequestRemoteForwards();
      if (!IsClosed() && StartShell(false)) {
        keepAlive_ = StartKeepAlive(keepAliveSeconds, std::static_pointer_cast<IKwKeepAliveLink>(
                                                          std::shared_ptr<IKwSSH_v1_PortForward>(shared_from_this())));
        StartLocalListeners();
        SetFlags(kSsh1ListenersStarted);
        Notify(kEventSessionStarted, 1);
        RunMainLoop();
      }
    }
  } catch (...) {
    // A fault ends the connection like any other end.
  }
  Disconnect(nullptr, -1);
  JoinAllThreads();
  StopKeepAlive(keepAlive_);
  // No channel number means anything any more: each local connection is
  // told as soon as its own thread is done with it.
  for (const auto& channel : channels.Snapshot()) channels.RemoveChannel(channel->localId);
  if (!collectedServerText.IsEmpty())
    Notify(kEventLogText, reinterpret_cast<intptr_t>(collectedServerText.GetString()));
  if (!(Flags() & kSsh1MainLoop)) {
    Notify(kEventSessionDenied, 1);
    return false;
  }
  return true;
}

void IKwSSH_v1_PortForward::Disconnect(const char* text, int32_t code) {
  host_.Stop();
  stopEvent_.Set();
  connections_.WakeAll();
  IKwSSH_v1::Disconnect(text, code);
}

void IKwSSH_v1_PortForward::TrackThread(const std::shared_ptr<IKwSsh1Channel>& channel) {
  connections_.Track(channel);
}

void IKwSSH_v1_PortForward::JoinAllThreads() {
  host_.CloseListeners();
  // Connections accepted while the listeners ended are in the list too.
  connections_.WakeAll();
  host_.Join();
}

// ----------------------------------------------------------- listeners

void IKwSSH_v1_PortForward::StartLocalListeners() {
  if (!localMappings_) return;
  std::shared_ptr<IKwSSH_v1_PortForward> self = shared_from_this();
  for (IKwPortMapping* m = localMappings_->first; m; m = m->next) {
    if (Stopping()) break;
    m->lastError = 0;
    // Unlike SSH2 there is no list default: the mapping's own address, or
    // every address only when the list lets other hosts in.
    const uint32_t fallback =
        htonl((localMappings_->flags & IKwPortMappingList::kAllowOtherHosts) ? INADDR_ANY : INADDR_LOOPBACK);
    uint32_t address = 0;
    if (!ListenAddressOf(*m, !m->destinationHost, fallback, &address)) continue;
    host_.StartListener(
        *m, address, self,
        [this](const std::shared_ptr<SharedSocket>& client, const IKwForwardTarget& target, const sockaddr_in&) {
          return Accept(client, target);
        },
        [this] { return !IsClosed(); });
  }
}

bool IKwSSH_v1_PortForward::Accept(const std::shared_ptr<SharedSocket>& client, const IKwForwardTarget& target) {
  std::shared_ptr<IKwSsh1Channel> channel;
  try {
    channel = channels.CreateChannel(1, [&](IKwSsh1Channel& c) {
      c.localSocket = client;
      c.keepAlive = keepAlive_;
    });
    if (!channel) return false;
    std::shared_ptr<IKwSSH_v1_PortForward> self = shared_from_this();
    // The connection's own thread: a slow SOCKS client never holds up the
    // listener or the other connections.
    if (!host_.RunOnConnectionThread(self, [self, channel, target] { self->ServeLocal(channel, target); })) {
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

// ------------------------------------------------------- connections

bool IKwSSH_v1_PortForward::SendPortOpen(IKwSsh1Channel& channel, const std::string& host, uint32_t port) {
  IKwByteString data;
  SshWriter w(data);
  w.PutUint32(channel.localId);
  w.PutString(host);
  w.PutUint32(port);
  channel.SetState(kSsh1ChannelOpenSent);
  return SendMessage(kSsh1MsgPortOpen, data.Bytes(), size_t(data.length));
}

bool IKwSSH_v1_PortForward::SendChannelMessage(uint8_t number, uint32_t recipient) {
  uint8_t data[4];
  StoreUint32(data, recipient);
  return SendMessage(number, data, sizeof(data));
}

bool IKwSSH_v1_PortForward::SendChannelClose(IKwSsh1Channel& channel) {
  uint8_t data[4];
  StoreUint32(data, channel.remoteId.load());
  // Decided under the send lock: no data of the channel follows its CLOSE.
  return SendMessageIf(kSsh1MsgChannelClose, data, sizeof(data),
                       [&channel] { return channel.SetState(kSsh1ChannelCloseSent); });
}

void IKwSSH_v1_PortForward::EndUnconfirmed(const std::shared_ptr<IKwSsh1Channel>& channel, int socksVersion) {
  channel->SetState(kSsh1ChannelCloseSent);
  if (channel->ClaimOpenReply()) SendSocksFailure(*channel->localSocket, socksVersion);
  EndLocalSide(*channel);
}

bool IKwSSH_v1_PortForward::SendCloseConfirmation(IKwSsh1Channel& channel) {
  if (!channel.SetState(kSsh1ChannelConfirmationSent)) return false;
  return SendChannelMessage(kSsh1MsgChannelCloseConfirmation, channel.remoteId.load());
}

void IKwSSH_v1_PortForward::FinishIfDone(IKwSsh1Channel& channel) {
  constexpr uint8_t kDone = kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent;
  if ((channel.State() & kDone) == kDone) channels.RemoveChannel(channel.localId);
}

void IKwSSH_v1_PortForward::EndLocalSide(IKwSsh1Channel& channel) {
  channel.MarkEnded();
  // Nothing more can reach the client: a CLOSE the server sent, or sends
  // from now on, is confirmed at once (whoever sees both ends first).
  if (channel.PeerState() & kSsh1PeerCloseReceived) SendCloseConfirmation(channel);
  FinishIfDone(channel);
  channel.localSocket->Shutdown();
}

void IKwSSH_v1_PortForward::ServeLocal(const std::shared_ptr<IKwSsh1Channel>& channel,
                                       const IKwForwardTarget& target) {
  bool counted = false;
  try {
    ServeLocalConnection(channel, target, counted);
  } catch (...) {
    // Out of memory (or a callback that threw): this connection ends, the
    // session and the other connections go on.
    EndAfterFault(*channel, counted ? kCountLocalEnded : 0);
  }
}

void IKwSSH_v1_PortForward::ServeLocalConnection(const std::shared_ptr<IKwSsh1Channel>& channel,
                                                 const IKwForwardTarget& target, bool& counted) {
  SharedSocket& client = *channel->localSocket;
  std::string host = target.host;
  uint32_t port = target.port;
  int socksVersion = 0;
  if (target.dynamic) {
    IKwSocksRequest request;
    const bool ok = ReadSocksRequest(client, request);
    socksVersion = request.version;
    if (!ok) {
      channels.RemoveChannel(channel->localId);
      SendSocksFailure(client, socksVersion);
      channel->MarkEnded();
      client.Shutdown();
      return;
    }
    host = request.host;
    port = request.port;
    // The session thread sends the success reply when the server confirms:
    // at once, and ahead of whatever the destination says first.
    channel->ExpectOpenReply(SocksSuccessReply(socksVersion));
  }
  if (Stopping() || !SendPortOpen(*channel, host, port)) {
    channel->SetState(kSsh1ChannelConfirmationSent);
    channels.RemoveChannel(channel->localId);
    EndUnconfirmed(channel, socksVersion);
    return;
  }
  // The server's answer, or Stop.
  for (;;) {
    channel->wake.Reset();
    if (channel->State() & (kSsh1ChannelConfirmed | kSsh1ChannelRefused)) break;
    if (Stopping() || IsClosed() || client.IsShutDown() || (channel->PeerState() & kSsh1PeerCloseReceived)) break;
    channel->wake.Wait(Deadline::Never());
  }
  if (!(channel->State() & kSsh1ChannelConfirmed) || (channel->State() & kSsh1ChannelRefused)) {
    // Refused (the session thread freed the number already), or stopped
    // while waiting: the client hears a failure, never a success.
    EndUnconfirmed(channel, socksVersion);
    return;
  }
  Notify(kEventConnectionCount, kCountLocalStarted);
  counted = true;
  Relay(*channel);
  counted = false;
  Notify(kEventConnectionCount, kCountLocalEnded);
}

void IKwSSH_v1_PortForward::ServeServerOpened(const std::shared_ptr<IKwSsh1Channel>& channel,
                                              const std::string& host, uint32_t port) {
  bool counted = false;
  try {
    ServeServerOpenedConnection(channel, host, port, counted);
  } catch (...) {
    if (!(channel->State() & kSsh1ChannelConfirmed)) {
      try {
        SendChannelMessage(kSsh1MsgChannelOpenFailure, channel->remoteId.load());
      } catch (...) {
      }
    }
    EndAfterFault(*channel, counted ? kCountRemoteEnded : 0);
  }
}

void IKwSSH_v1_PortForward::ServeServerOpenedConnection(const std::shared_ptr<IKwSsh1Channel>& channel,
                                                        const std::string& host, uint32_t port, bool& counted) {
  const bool connected = port >= 1 && port <= 65535 && !Stopping() &&
                         ConnectTcpHostOn(*channel->localSocket, host.c_str(), uint16_t(port), &stopEvent_,
                                          Deadline::AfterMs(kRemoteConnectMs));
  if (!connected || Stopping()) {
    channel->SetState(kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent);
    channels.RemoveChannel(channel->localId);
    SendChannelMessage(kSsh1MsgChannelOpenFailure, channel->remoteId.load());
    channel->MarkEnded();
    channel->localSocket->Shutdown();
    return;
  }
  uint8_t data[8];
  StoreUint32(data, channel->remoteId.load());
  StoreUint32(data + 4, channel->localId);
  channel->SetState(kSsh1ChannelConfirmed);
  if (!SendMessage(kSsh1MsgChannelOpenConfirmation, data, sizeof(data))) {
    channel->SetState(kSsh1ChannelCloseSent);
    EndLocalSide(*channel);
    return;
  }
  Notify(kEventConnectionCount, kCountRemoteStarted);
  counted = true;
  Relay(*channel);
  counted = false;
  Notify(kEventConnectionCount, kCountRemoteEnded);
}

void IKwSSH_v1_PortForward::Relay(IKwSsh1Channel& channel) {
  SharedSocket& local = *channel.localSocket;
  bool localEof = false;
  bool writeShut = false;
  bool wakeSeen = true;  // see IKwLocalConnection::WaitForLocal
  for (;;) {
    if (wakeSeen) channel.wake.Reset();
    wakeSeen = false;
    if (local.IsShutDown() || IsClosed()) break;
    if (!channel.FlushQueue()) break;  // the local client stopped taking data
    const uint32_t queued = channel.QueuedBytes();
    // The server's CLOSE: everything it sent before has reached the client.
    if (queued == 0 && !writeShut && (channel.PeerState() & kSsh1PeerCloseReceived)) {
      ::shutdown(local.fd(), SHUT_WR);
      writeShut = true;
      SendCloseConfirmation(channel);
    }
    if (writeShut && (channel.State() & kSsh1ChannelCloseSent)) break;  // both directions are done
    const bool canRead = !localEof && !(channel.State() & kSsh1ChannelCloseSent);
    const IKwLocalConnection::Wait ready = channel.WaitForLocal(canRead, queued != 0, &wakeSeen);
    if (ready == IKwLocalConnection::Wait::kStopped || ready == IKwLocalConnection::Wait::kFailed) break;
    if (ready != IKwLocalConnection::Wait::kReadable) continue;
    uint8_t* p = channel.packetBuffer.Allocate(kDataHeader + int32_t(kRelayReadSize));
    if (!p) break;
    const ssize_t got = ::recv(local.fd(), p + kDataHeader, kRelayReadSize, MSG_DONTWAIT);
    if (got > 0) {
      if (channel.keepAlive) channel.keepAlive->outgoingTraffic.fetch_add(1, std::memory_order_relaxed);
      p[0] = kSsh1MsgChannelData;
      StoreUint32(p + 1, channel.remoteId.load());
      StoreUint32(p + 5, uint32_t(got));
      channel.packetBuffer.payloadLength = kDataHeader + int32_t(got);
      if (!WritePacketIf(channel.packetBuffer, [&channel] { return !(channel.State() & kSsh1ChannelCloseSent); }))
        break;
    } else if (got == 0) {
      // The client sent all it will: the server hears CLOSE, and what it
      // still sends reaches the client until its own CLOSE.
      localEof = true;
      SendChannelClose(channel);
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      break;  // reset by the local client
    }
  }
  if (!IsClosed() && !Stopping()) {
    SendChannelClose(channel);
  } else {
    channel.SetState(kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent);
  }
  EndLocalSide(channel);
}

// ------------------------------------------------------ remote forwards

void IKwSSH_v1_PortForward::RequestRemoteForwards() {
  if (!remoteMappings_) return;
  for (IKwPortMapping* m = remoteMappings_->first; m && !IsClosed(); m = m->next) {
    m->lastError = 0;
    if (!m->destinationHost) {
      m->lastError = int32_t(WSAEINVAL);
      continue;
    }
    IKwByteString data;
    SshWriter w(data);
    w.PutUint32(uint32_t(m->localPort));
    w.PutString(m->destinationHost);
    w.PutUint32(uint32_t(m->destinationPort));
    int32_t length = 0;
    const uint8_t* payload = nullptr;
    if (!SendMessage(kSsh1CmsgPortForwardRequest, data.Bytes(), size_t(data.length)) ||
        !WaitForMessage(&length, &payload, kSsh1SmsgSuccess))
      m->lastError = int32_t(WSAEINVAL);
  }
}

void IKwSSH_v1_PortForward::OnServerPortOpen(const uint8_t* data, size_t length) {
  // A short message reads as 0 or an empty host.
  SshReader r(data, length);
  uint32_t remote = 0, port = 0;
  std::string_view host;
  r.ReadUint32(remote);
  if (!r.ReadString(host)) host = {};
  r.ReadUint32(port);
  // Only a destination the session asked the server to forward, with
  // exactly the host bytes of the request: the server may not make us
  // connect anywhere else.
  const IKwPortMapping* match = nullptr;
  for (const IKwPortMapping* m = remoteMappings_ ? remoteMappings_->first : nullptr; m && !match; m = m->next) {
    if (m->destinationHost && uint32_t(m->destinationPort) == port && m->lastError == 0 &&
        std::string_view(m->destinationHost) == host)
      match = m;
  }
  std::shared_ptr<SharedSocket> local = match && !Stopping() ? SharedSocket::CreateTcp() : nullptr;
  std::shared_ptr<IKwSsh1Channel> channel = local ? channels.CreateChannel(2, [&](IKwSsh1Channel& c) {
    c.remoteId.store(remote);
    c.localSocket = local;
  })
                                                  : nullptr;
  if (channel) {
    std::shared_ptr<IKwSSH_v1_PortForward> self = shared_from_this();
    const std::string destination(host);
    if (host_.RunOnConnectionThread(self, [self, channel, destination, port] {
          self->ServeServerOpened(channel, destination, port);
        })) {
      TrackThread(channel);
      if (Stopping()) channel->localSocket->Shutdown();
      return;
    }
    channels.RemoveChannel(channel->localId);
  }
  SendChannelMessage(kSsh1MsgChannelOpenFailure, remote);
}

// ----------------------------------------------------- incoming messages

bool IKwSSH_v1_PortForward::OnChannelMessage(const uint8_t* payload, int32_t length) {
  const uint8_t number = payload[0];
  if (number == kSsh1MsgPortOpen) {
    OnServerPortOpen(payload + 1, size_t(length) - 1);
    return true;
  }
  std::shared_ptr<IKwSsh1Channel> channel = channels.FindChannel(LoadUint32(payload + 1));
  if (!channel) return false;
  switch (number) {
    case kSsh1MsgChannelOpenConfirmation:
      if (length >= 9) OnOpenConfirmation(*channel, LoadUint32(payload + 5));
      return true;
    case kSsh1MsgChannelOpenFailure:
      channel->SetState(kSsh1ChannelRefused | kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent);
      channel->SetPeerState(kSsh1PeerCloseReceived);
      channels.RemoveChannel(channel->localId);
      channel->wake.Set();
      return true;
    case kSsh1MsgChannelData: {
      if (length < 10) return true;
      const uint32_t declared = LoadUint32(payload + 5);
      const uint32_t present = uint32_t(length) - kDataHeader;
      OnChannelData(*channel, payload + kDataHeader, declared < present ? declared : present);
      return true;
    }
    case kSsh1MsgChannelClose:
      // The end of the server's data: its thread confirms once the client
      // has all of it; a channel whose local side is gone confirms now.
      channel->SetPeerState(kSsh1PeerCloseReceived);
      if (channel->Ended()) SendCloseConfirmation(*channel);
      channel->wake.Set();
      FinishIfDone(*channel);
      return true;
    default:
      // CLOSE_CONFIRMATION asks for nothing; the rest is not ours.
      return true;
  }
}

void IKwSSH_v1_PortForward::OnOpenConfirmation(IKwSsh1Channel& channel, uint32_t remoteId) {
  if (channel.kind != 1) return;
  channel.remoteId.store(remoteId);
  if (channel.SetState(kSsh1ChannelConfirmed)) {
    // Ahead of whatever the destination sends first.
    channel.SendOpenReply();
    channel.wake.Set();
  }
}

void IKwSSH_v1_PortForward::OnChannelData(IKwSsh1Channel& channel, const uint8_t* data, uint32_t n) {
  if (channel.keepAlive) channel.keepAlive->incomingTraffic.fetch_add(1, std::memory_order_relaxed);
  // SSH1 has no window: a client that reads slowly pauses the reads of the
  // gateway here until its queue has drained below the bound. The session
  // thread drains it itself as the client takes data: the channel's own
  // thread may be held in a send to a server that waits for us to read.
  while (channel.QueuedBytes() > kSsh1ChannelQueueBound) {
    if (channel.Ended() || channel.LocalWriteFailed() || IsClosed() || Stopping()) return;
    SharedSocket& local = *channel.localSocket;
    pollfd fds[2] = {{local.fd(), POLLOUT, 0}, {local.WakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, int(kDrainCheckMs)) < 0 && errno != EINTR) return;
    if (fds[1].revents || !channel.FlushQueue()) return;
  }
  if (channel.Ended()) return;
  channel.DeliverToLocal(data, n);
  const uint32_t queued = channel.QueuedBytes();
  if (queued > channel.queuePeak.load(std::memory_order_relaxed)) channel.queuePeak.store(queued);
}

void IKwSSH_v1_PortForward::OnFailureMessage() {
  // The answer to an open still waiting for one: every such channel is
  // refused.
  for (const auto& channel : channels.Snapshot()) {
    const uint8_t state = channel->State();
    if (channel->kind != 1 || !(state & kSsh1ChannelOpenSent) || (state & kSsh1ChannelConfirmed)) continue;
    channel->SetState(kSsh1ChannelRefused | kSsh1ChannelCloseSent | kSsh1ChannelConfirmationSent);
    channels.RemoveChannel(channel->localId);
    channel->wake.Set();
  }
}

std::shared_ptr<IKwSSH_v1_PortForward> CreateSsh1PortForward() { return std::make_shared<IKwSSH_v1_PortForward>(); }

}  // namespace qvn
