#include "ssh/userauth/ssh2_userauth_wire.h"

#include <cstring>

#include "ssh/connection/ssh2_cli.h"
#include "ssh/codec/ssh2_packet_buffer.h"

namespace qvn {

void BeginUserAuthRequest(SshWriter& out, const char* user, int32_t userLength, std::string_view method) {
  out.PutByte(kMsgUserauthRequest);
  out.PutString(user ? user : "", user && userLength > 0 ? size_t(userLength) : 0);
  out.PutString(kConnectionService);
  out.PutString(method);
}

bool SendPayloadAndWait(IKwSSH_v2_CLI& engine, const IKwByteString& payload, std::initializer_list<uint8_t> replies,
                        const uint8_t** reply, int32_t* replyLength) {
  *reply = nullptr;
  *replyLength = 0;
  IKwSsh2PacketBuffer packet;
  uint8_t* p = packet.Allocate(payload.length);
  if (!p) return false;
  if (payload.length > 0) std::memcpy(p, payload.Bytes(), size_t(payload.length));
  return engine.SendAndWait(&packet, replies, reply, replyLength);
}

}  // namespace qvn
