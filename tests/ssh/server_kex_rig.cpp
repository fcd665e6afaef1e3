/*
 * Drives one server-side key exchange from memory. The constructor fills the transport and key set
 * that the exchange reads and installs a callback in place of network traffic; Run then hands all
 * of these to a fresh key-exchange object. Client messages must be queued in fromClient before
 * Run, since the callback never waits for more.
 */
#include "server_kex_rig.h"

#include <algorithm>

#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_mac.h"

namespace qvn::test {

// Byte 0x14 is message number 20, KEXINIT, followed by a 16-byte cookie. The rest is filler text,
// not real algorithm lists.
std::string RigClientKexInit() { return "\x14" + std::string(16, '\xC1') + "client kexinit payload"; }
std::string RigServerKexInit() { return "\x14" + std::string(16, '\x5E') + "server kexinit payload"; }

std::string MpintOf(const BIGNUM* n) {
  // The first call only reports the size, including the 4-byte length. The value 0x80 becomes 00
  // 00 00 02 00 80, the extra zero keeping it positive.
  std::string out(size_t(BN_bn2mpi(n, nullptr)), '\0');
  BN_bn2mpi(n, reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string Uint32Of(uint32_t v) {
  return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string SshStringOf(const std::string& bytes) { return Uint32Of(uint32_t(bytes.size())) + bytes; }

ServerKexRig::ServerKexRig(const std::string& hostKeyType, const std::string& cipher, const std::string& mac) {
  serverLine.AssignCString(kRigServerLine);
  clientLine.AssignCString(kRigClientLine);
  // The server keeps its own line as V_C and the client's as V_S.
  transport.V_C = &serverLine;
  transport.V_S = &clientLine;
  std::string ours = RigServerKexInit(), theirs = RigClientKexInit();
  keySet.I_C.Assign(ours.data(), int32_t(ours.size()));
  keySet.I_S.Assign(theirs.data(), int32_t(theirs.size()));
  keySet.hostKey = CreateHostKey(hostKeyType.c_str());
  keySet.incoming.cipher = CreateCipher(cipher);
  keySet.outgoing.cipher = CreateCipher(cipher);
  keySet.incoming.mac = CreateMac(mac);
  keySet.outgoing.mac = CreateMac(mac);
  // The callback captures this, and the transport points at member strings, so a rig must stay
  // where it was constructed.
  exchange = [this](IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies, const uint8_t** reply,
                    int32_t* replyLength) {
    *reply = nullptr;
    *replyLength = 0;
    if (packet) toClient.emplace_back(reinterpret_cast<const char*>(packet->payload()), size_t(packet->payloadLength));
    // An empty reply list means send only, which succeeds if there was a packet.
    if (replies.size() == 0) return packet != nullptr;
    while (!fromClient.empty()) {
      std::string& next = fromClient.front();
      if (!next.empty() && std::find(replies.begin(), replies.end(), uint8_t(next[0])) != replies.end()) {
        // Valid until the next call, as the transport's buffer would be.
        current = std::move(next);
        fromClient.pop_front();
        *reply = reinterpret_cast<const uint8_t*>(current.data());
        *replyLength = int32_t(current.size());
        return true;
      }
      // An empty message has no number and is recorded as -1.
      passedOver.push_back(next.empty() ? -1 : uint8_t(next[0]));
      fromClient.pop_front();
    }
    return false;  // the client said nothing more
  };
}

bool ServerKexRig::Run(const std::string& kex, IKwSsh2ServerHostKeys* keys) {
  auto object = CreateKeyExchange(kex, KexRole::kServer);
  return object && object->Run(transport, keySet, keys, exchange) == 1;
}

}  // namespace qvn::test
