/*
 * Serves the gateway's messages while a caller waits for one particular reply. SendAndWait reads
 * packets in a loop, hands the wanted one back and passes the others to DispatchMessage, which
 * routes them by number to virtual handlers; the main loop uses the same dispatcher. Handlers
 * mostly return nothing, so a connection they end shows up through IsClosed, and the wait then
 * fails instead of reading on.
 */
#include "ssh/connection/ssh2_cli.h"

#include <algorithm>
#include <cstring>

#include "foundation/wide_string.h"
#include "platform/code_page.h"
#include "ssh/session/session_callback.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

namespace {

constexpr uint32_t kOpenUnknownChannelType = 3;

bool IsWanted(uint8_t message, std::initializer_list<uint8_t> replies) {
  return std::find(replies.begin(), replies.end(), message) != replies.end();
}

}  // namespace

bool IKwSSH_v2_CLI::DispatchMessage(const uint8_t* payload, int32_t length) {
  if (!payload || length <= 0) return !IsClosed();
  uint8_t message = payload[0];
  switch (message) {
    case kMsgDisconnect:
      OnDisconnectMessage(payload, length);
      break;
    case kMsgKexInit:
      // While an exchange runs, its own waits can bring another KEXINIT here; it is dropped, so
      // exchanges never nest.
      if (!(Flags() & kSsh2KexRunning) && !RunKeyExchange(payload, length)) return false;
      break;
    case kMsgUserauthBanner:
      HandleBanner(payload, length);
      break;
    case kMsgGlobalRequest:
      OnGlobalRequest(payload, length);
      break;
    case kMsgChannelOpen:
      OnChannelOpen(payload, length);
      break;
    case kMsgChannelRequest:
      OnChannelRequest(payload, length);
      break;
    default:
      // Number 98, between these two groups, has its own case above.
      if ((message >= kMsgChannelOpenConfirmation && message <= kMsgChannelClose) || message == kMsgChannelSuccess ||
          message == kMsgChannelFailure)
        OnChannelMessage(payload, length);
      break;
  }
  return !IsClosed();
}

bool IKwSSH_v2_CLI::SendAndWait(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                const uint8_t** reply, int32_t* replyLength) {
  *reply = nullptr;
  *replyLength = 0;
  if (packet && !SendPacket(*packet)) return false;
  for (;;) {
    const uint8_t* payload = nullptr;
    int32_t length = 0;
    if (!ReadPacket(&payload, &length)) return false;
    if (length <= 0) continue;
    // The wanted numbers are tested before dispatching, so a caller waiting for KEXINIT receives
    // it itself and no exchange is started from here.
    if (IsWanted(payload[0], replies)) {
      *reply = payload;
      *replyLength = length;
      return true;
    }
    if (!DispatchMessage(payload, length)) return false;
  }
}

bool IKwSSH_v2_CLI::SendPayloadAndWait(const IKwByteString& payload, std::initializer_list<uint8_t> replies,
                                       const uint8_t** reply, int32_t* replyLength) {
  *reply = nullptr;
  *replyLength = 0;
  IKwSsh2PacketBuffer packet;
  uint8_t* p = packet.Allocate(payload.length);
  if (!p) return false;
  if (payload.length > 0) std::memcpy(p, payload.Bytes(), size_t(payload.length));
  // The reply points into what was read, not into the local packet, so it outlives this function.
  return SendAndWait(&packet, replies, reply, replyLength);
}

bool IKwSSH_v2_CLI::ExchangeKexMessage(IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                       const uint8_t** reply, int32_t* replyLength) {
  // An empty reply list matches no message, so SendAndWait would read until the connection ended.
  if (packet && replies.size() == 0) {
    *reply = nullptr;
    *replyLength = 0;
    return SendPacket(*packet);
  }
  return SendAndWait(packet, replies, reply, replyLength);
}


void IKwSSH_v2_CLI::OnGlobalRequest(const uint8_t*, int32_t) {
  const uint8_t failure[] = {kMsgRequestFailure};
  SendPayload(failure, sizeof(failure));
}

void IKwSSH_v2_CLI::OnChannelOpen(const uint8_t* payload, int32_t length) {
  // The sender channel follows the channel type string.
  uint32_t sender = 0;
  if (length >= 5) {
    uint32_t typeLength = LoadUint32(payload + 1);
    // The type length is checked first so that the second subtraction cannot wrap. For
    // "direct-tcpip" (12 bytes) the sender number starts at offset 17 and the message needs at
    // least 21 bytes.
    if (typeLength <= uint32_t(length) - 5 && uint32_t(length) - 5 - typeLength >= 4)
      sender = LoadUint32(payload + 5 + typeLength);
  }
  // The last 8 bytes stay zero: they are the lengths of an empty description and an empty language
  // tag.
  uint8_t refusal[17] = {kMsgChannelOpenFailure};
  StoreUint32(refusal + 1, sender);
  StoreUint32(refusal + 5, kOpenUnknownChannelType);
  SendPayload(refusal, sizeof(refusal));
}

// The text belongs to a local string of HandleBanner and is gone once that returns.
void IKwSSH_v2_CLI::OnBanner(const char16_t* text) {
  if (IKwConnectionParams* params = ConnectionParams())
    params->Notify(kEventBanner, reinterpret_cast<intptr_t>(text));
}

void IKwSSH_v2_CLI::HandleBanner(const uint8_t* payload, int32_t length) {
  if (length < 5) return;
  uint32_t declared = LoadUint32(payload + 1);
  uint32_t present = uint32_t(length) - 5;
  // A length past the message (or with the top bit set) means all the rest.
  uint32_t n = (declared & 0x80000000u) || declared > present ? present : declared;
  if (n == 0) return;
  IKwWideString text;
  text.AssignMultiByte(reinterpret_cast<const char*>(payload + 5), static_cast<int32_t>(n), CP_UTF8);
  if (text.IsEmpty()) return;
  // Replacing control characters one for one keeps the length; tabs become spaces too, and just
  // the line breaks survive.
  for (int32_t i = 0; i < text.length; ++i) {
    char16_t c = text.buffer[i];
    if (c < 0x20 && c != u'\r' && c != u'\n') text.buffer[i] = u' ';
  }
  OnBanner(text.GetString());
}

}  // namespace qvn
