// The connection layer of IKwSSH_v2_CLI: opening channels, moving channel
// data under flow control, the gateway's channel messages and requests, its
// disconnect, our Disconnect, the handshake and the main loop.

#include <algorithm>
#include <cstring>
#include <functional>

#include "foundation/wide_string.h"
#include "platform/code_page.h"
#include "ssh/connection/keep_alive.h"
#include "ssh/connection/preset_ports.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

namespace {

constexpr uint32_t kExtendedDataStderr = 1;

// How long a blocked sender sleeps between checks of a closed transport.
constexpr int64_t kSenderWaitSliceMs = 3000;

bool SendSmall(IKwSSH_v2_TransportLayer& t, uint8_t message, uint32_t recipient) {
  uint8_t payload[5] = {message};
  StoreUint32(payload + 1, recipient);
  return t.SendPayload(payload, sizeof(payload));
}

// Once our CLOSE of a channel is out the gateway may free its number, and
// any later message for it (OpenSSH: "packet referred to nonexistent
// channel") ends the whole connection. The relay thread decides to send
// data, EOF or a window adjustment while the session thread may be
// answering the gateway's CLOSE, so the test is made under the send lock.
std::function<bool()> UntilClosedByUs(const IKwSsh2Channel& channel) {
  return [&channel] { return !(channel.State() & kChannelClosedByUs); };
}

}  // namespace

// ------------------------------------------------------------- opening

bool IKwSSH_v2_CLI::OpenChannel(IKwSsh2Channel& channel, std::string_view type, const IKwByteString& typeData) {
  if (!(channel.PeerState() & kPeerWaitingForConfirmation)) return false;
  if (type != "direct-tcpip" && type != kPresetDirectTcpipName) return false;
  channel.localWindowLeft.store(kChannelWindowSize);
  channel.localWindowSize = kChannelWindowSize;
  channel.localMaxPacket = kChannelMaxPacket;
  IKwByteString payload;
  SshWriter w(payload);
  w.PutByte(kMsgChannelOpen);
  w.PutString(type);
  w.PutUint32(channel.localId);
  w.PutUint32(kChannelWindowSize);
  w.PutUint32(kChannelMaxPacket);
  w.PutBytes(typeData.Bytes(), size_t(typeData.length));
  return SendPayload(payload.Bytes(), size_t(payload.length));
}

bool IKwSSH_v2_CLI::OpenDirectTcpip(IKwSsh2Channel& channel, const char* host, uint32_t port,
                                    const char* originatorAddress, uint32_t originatorPort) {
  IKwByteString data;
  SshWriter w(data);
  w.PutString(host ? host : "");
  w.PutUint32(port);
  w.PutString(originatorAddress ? originatorAddress : "");
  w.PutUint32(originatorPort);
  return OpenChannel(channel, "direct-tcpip", data);
}

bool IKwSSH_v2_CLI::OpenPresetDirectTcpip(IKwSsh2Channel& channel, uint32_t port, const char* originatorAddress,
                                          uint32_t originatorPort) {
  IKwByteString data;
  SshWriter w(data);
  w.PutUint32(port);
  w.PutString(originatorAddress ? originatorAddress : "");
  w.PutUint32(originatorPort);
  return OpenChannel(channel, kPresetDirectTcpipName, data);
}

// ------------------------------------------------------------ data out

uint32_t IKwSSH_v2_CLI::ChannelDataLimit(const IKwSsh2Channel& channel) {
  uint32_t window = channel.remoteWindow.load(std::memory_order_acquire);
  uint32_t maxPacket = channel.remoteMaxPacket.load(std::memory_order_acquire);
  // The maximum packet counts the whole CHANNEL_DATA message where it leaves
  // room for one; a smaller one still lets one byte at a time through
  // instead of no progress at all.
  uint32_t perPacket = maxPacket > kChannelDataHeader ? maxPacket - kChannelDataHeader : 1;
  return std::min({window, perPacket, kRelayReadSize});
}

uint8_t* IKwSSH_v2_CLI::PrepareChannelData(IKwSsh2Channel& channel, uint32_t n) {
  uint8_t* p = channel.packetBuffer.Allocate(int32_t(kChannelDataHeader + n));
  if (!p) return nullptr;
  p[0] = kMsgChannelData;
  return p + kChannelDataHeader;
}

bool IKwSSH_v2_CLI::SendPreparedChannelData(IKwSsh2Channel& channel, uint32_t used) {
  if (channel.State() & kChannelClosedByUs) return false;
  // Shrinking keeps the block and the bytes already read into it.
  uint8_t* p = channel.packetBuffer.Allocate(int32_t(kChannelDataHeader + used));
  if (!p) return false;
  StoreUint32(p + 1, channel.remoteId.load());
  StoreUint32(p + 5, used);
  channel.remoteWindow.fetch_sub(used, std::memory_order_acq_rel);
  return SendPacketIf(channel.packetBuffer, UntilClosedByUs(channel));
}

bool IKwSSH_v2_CLI::SendChannelData(IKwSsh2Channel& channel, const uint8_t* data, size_t n) {
  while (n > 0) {
    if ((channel.State() & kChannelClosedByUs) || IsClosed()) return false;
    uint32_t limit = (Flags() & kSsh2KexRunning) ? 0 : ChannelDataLimit(channel);
    if (limit == 0) {
      channel.wake.Reset();
      if ((Flags() & kSsh2KexRunning) == 0 && ChannelDataLimit(channel) > 0) continue;
      channel.wake.Wait(Deadline::AfterMs(kSenderWaitSliceMs));
      continue;
    }
    uint32_t chunk = n < limit ? uint32_t(n) : limit;
    uint8_t* p = PrepareChannelData(channel, chunk);
    if (!p) return false;
    std::memcpy(p, data, chunk);
    if (!SendPreparedChannelData(channel, chunk)) return false;
    data += chunk;
    n -= chunk;
  }
  return true;
}

bool IKwSSH_v2_CLI::SendChannelEof(IKwSsh2Channel& channel) {
  if (!channel.SetState(kChannelEofSent)) return true;
  if (channel.State() & kChannelClosedByUs) return false;
  uint8_t payload[5] = {kMsgChannelEof};
  StoreUint32(payload + 1, channel.remoteId.load());
  return SendPayloadIf(payload, sizeof(payload), UntilClosedByUs(channel));
}

bool IKwSSH_v2_CLI::SendChannelClose(IKwSsh2Channel& channel) {
  if (!channel.SetState(kChannelClosedByUs)) return true;
  channel.wake.Set();
  if (channel.PeerState() & (kPeerWaitingForConfirmation | kPeerOpenRefused)) return true;
  if (IsClosed()) return true;
  return SendSmall(*this, kMsgChannelClose, channel.remoteId.load());
}

bool IKwSSH_v2_CLI::SendWindowAdjust(IKwSsh2Channel& channel, uint32_t bytes) {
  if (bytes == 0 || (channel.State() & kChannelClosedByUs)) return true;
  uint8_t payload[9] = {kMsgChannelWindowAdjust};
  StoreUint32(payload + 1, channel.remoteId.load());
  StoreUint32(payload + 5, bytes);
  return SendPayloadIf(payload, sizeof(payload), UntilClosedByUs(channel));
}

void IKwSSH_v2_CLI::ReplenishWindow(IKwSsh2Channel& channel) {
  if (uint32_t credit = channel.TakeWindowCredit()) SendWindowAdjust(channel, credit);
}

bool IKwSSH_v2_CLI::SendChannelOpenConfirmation(IKwSsh2Channel& channel) {
  uint8_t payload[17] = {kMsgChannelOpenConfirmation};
  StoreUint32(payload + 1, channel.remoteId.load());
  StoreUint32(payload + 5, channel.localId);
  StoreUint32(payload + 9, channel.localWindowLeft.load());
  StoreUint32(payload + 13, channel.localMaxPacket);
  return SendPayload(payload, sizeof(payload));
}

bool IKwSSH_v2_CLI::SendChannelOpenFailure(uint32_t recipient, uint32_t reason) {
  uint8_t payload[17] = {kMsgChannelOpenFailure};
  StoreUint32(payload + 1, recipient);
  StoreUint32(payload + 5, reason);
  return SendPayload(payload, sizeof(payload));
}

void IKwSSH_v2_CLI::WakeAllChannels() {
  for (const auto& channel : channels.Snapshot()) channel->wake.Set();
}

// ------------------------------------------------------------- data in

void IKwSSH_v2_CLI::HandleChannelData(IKwSsh2Channel& channel, const uint8_t* data, uint32_t declared,
                                      uint32_t present, bool deliver) {
  uint32_t n = std::min(declared, present);
  // Data after our CLOSE, or before the open was confirmed, has nobody to
  // go to; the window no longer matters then.
  if (channel.State() & kChannelClosedByUs) return;
  if (channel.PeerState() & kPeerWaitingForConfirmation) return;
  if (!(deliver ? channel.TakeGatewayData(data, n) : channel.DropGatewayData(n))) {
    if (IKwConnectionParams* params = ConnectionParams()) {
      params->Notify(kEventWarning,
                     reinterpret_cast<intptr_t>("The gateway sent more channel data than the window allows; "
                                                "the connection was closed."));
    }
    SendChannelClose(channel);
    return;
  }
  if (deliver && channel.keepAlive) channel.keepAlive->incomingTraffic.fetch_add(1, std::memory_order_relaxed);
  ReplenishWindow(channel);
}

void IKwSSH_v2_CLI::OnChannelMessage(const uint8_t* payload, int32_t length) {
  if (length < 5) return;
  const uint8_t message = payload[0];
  std::shared_ptr<IKwSsh2Channel> channel = channels.FindChannel(LoadUint32(payload + 1));
  if (!channel) return;
  const uint32_t n = uint32_t(length);
  switch (message) {
    case kMsgChannelOpenConfirmation:
      if (channel->PeerState() & kPeerWaitingForConfirmation) {
        if (n < 17) return;
        channel->remoteId.store(LoadUint32(payload + 5));
        channel->remoteWindow.store(LoadUint32(payload + 9));
        channel->remoteMaxPacket.store(LoadUint32(payload + 13));
        // Before the channel counts as open and before this thread handles
        // the gateway's next packet, which may already carry the
        // destination's first bytes.
        channel->SendOpenReply();
        OnChannelConfirmed(*channel);
        channel->ClearPeerState(kPeerWaitingForConfirmation);
      } else {
        // A second confirmation: the channel can no longer be trusted.
        channel->SetState(kChannelFailed);
        SendChannelClose(*channel);
      }
      channel->wake.Set();
      break;
    case kMsgChannelOpenFailure:
      if (channel->PeerState() & kPeerWaitingForConfirmation) {
        channel->openFailureReason.store(n >= 9 ? LoadUint32(payload + 5) : 0);
        channel->SetPeerState(kPeerOpenRefused);
        channel->ClearPeerState(kPeerWaitingForConfirmation);
      } else {
        channel->SetState(kChannelFailed);
        channel->SetState(kChannelClosedByUs);
      }
      // The number is free again; the channel's thread answers its client.
      channels.RemoveChannel(channel->localId);
      channel->wake.Set();
      break;
    case kMsgChannelWindowAdjust: {
      if (n < 9) return;
      uint32_t add = LoadUint32(payload + 5);
      uint32_t window = channel->remoteWindow.load();
      uint32_t grown;
      do {
        // RFC 4254 caps a window at 2^32 - 1.
        grown = add > 0xFFFFFFFFu - window ? 0xFFFFFFFFu : window + add;
      } while (!channel->remoteWindow.compare_exchange_weak(window, grown));
      channel->wake.Set();
      break;
    }
    case kMsgChannelData:
      if (n < 9) return;
      HandleChannelData(*channel, payload + 9, LoadUint32(payload + 5), n - 9, true);
      break;
    case kMsgChannelExtendedData:
      if (n < 13) return;
      // Only stderr reaches the local client; other types are dropped, but
      // still count against the window.
      HandleChannelData(*channel, payload + 13, LoadUint32(payload + 9), n - 13,
                        LoadUint32(payload + 5) == kExtendedDataStderr);
      break;
    case kMsgChannelEof:
      channel->SetPeerState(kPeerEofReceived);
      // Before the client's thread wakes: a client waiting for the end of
      // the answer learns of it one thread hand-over sooner.
      if (channel->relaying.load(std::memory_order_acquire) && !(channel->State() & kChannelClosedByUs))
        channel->ShutDownLocalWriteWhenDrained();
      channel->wake.Set();
      break;
    case kMsgChannelClose:
      channel->SetPeerState(kPeerCloseReceived);
      SendChannelClose(*channel);
      if (IKwConnectionParams* params = ConnectionParams())
        params->Notify(kEventChannelClosed, reinterpret_cast<intptr_t>(channel.get()));
      channels.RemoveChannel(channel->localId);
      channel->wake.Set();
      break;
    default:  // 99 SUCCESS, 100 FAILURE: this client sends no channel requests
      break;
  }
}

void IKwSSH_v2_CLI::OnChannelRequest(const uint8_t* payload, int32_t length) {
  if (length < 10) return;
  std::shared_ptr<IKwSsh2Channel> channel = channels.FindChannel(LoadUint32(payload + 1));
  if (!channel) return;
  SshReader r(payload + 5, size_t(length) - 5);
  std::string_view type;
  bool wantReply = false;
  if (!r.ReadString(type) || !r.ReadBool(wantReply)) return;
  if (type == "exit-status") return;
  if (wantReply) SendChannelFailure(channel->remoteId.load());
}

// ------------------------------------------------------ disconnecting

void IKwSSH_v2_CLI::OnDisconnectMessage(const uint8_t* payload, int32_t length) {
  SshReader r(payload + 1, length > 1 ? size_t(length) - 1 : 0);
  uint32_t reason = 0;
  const uint8_t* description = nullptr;
  uint32_t descriptionLength = 0;
  r.ReadUint32(reason);
  if (!r.ReadString(description, descriptionLength)) descriptionLength = 0;

  IKwWideString text;
  if (descriptionLength)
    text.AssignMultiByte(reinterpret_cast<const char*>(description), int32_t(descriptionLength), CP_UTF8);
  if (reason != 0) {
    if (text.IsEmpty()) text.Append(u"Received SSH_MSG_DISCONNECT");
    char code[40];
    std::snprintf(code, sizeof(code), " (Reason Code: %u)", reason);
    IKwWideString suffix;
    suffix.AssignMultiByteString(code, CP_UTF8);
    text.Append(suffix.GetString());
  }
  if (!text.IsEmpty()) {
    if (!collectedServerText.IsEmpty()) collectedServerText.Append("\r\n");
    collectedServerText.AppendWideString(text.GetString(), CP_ACP);
  }
  if (!IsClosed()) Disconnect(nullptr, 0);
  Close();
}

void IKwSSH_v2_CLI::Disconnect(const char* text, int32_t code) {
  SignalStop();
  if (disconnected_.exchange(true)) return;
  const bool open = !IsClosed();
  // Channels end without a CLOSE of their own: the connection goes.
  for (const auto& channel : channels.Snapshot()) {
    if (channel->PeerState() & kPeerCloseReceived) continue;
    channel->SetState(kChannelClosedByUs);
    channel->wake.Set();
  }
  if (code > 0 && text && *text) {
    if (IKwConnectionParams* params = ConnectionParams()) params->Notify(code, reinterpret_cast<intptr_t>(text));
  }
  if (open) SendDisconnect();
  Close();
}

// ------------------------------------------------ handshake, main loop

bool IKwSSH_v2_CLI::PerformHandshake() {
  if (!HandshakeKeyExchange() || IsClosed()) return false;
  if (!HandshakeHostKeyCheck() || IsClosed()) return false;
  if (!HandshakeAuthentication() || IsClosed()) return false;
  SetFlags(kSsh2Authenticated);
  return true;
}

void IKwSSH_v2_CLI::RunMainLoop() {
  if (!(Flags() & kSsh2Authenticated)) {
    SendDisconnect();
    return;
  }
  SetFlags(kSsh2MainLoop);
  while (!IsClosed()) {
    const uint8_t* payload = nullptr;
    int32_t length = 0;
    if (!ReadPacket(&payload, &length)) break;
    if (length > 0 && !DispatchMessage(payload, length)) break;
  }
}

}  // namespace qvn
