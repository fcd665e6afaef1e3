// The server role of the key exchange against any client messages: the
// group-exchange requests (the old form and KEX_DH_GEX_REQUEST), KEXDH_INIT
// and KEX_DH_GEX_INIT with any e. Properties: an exchange that fails sends
// no reply (nothing is signed for a refused value; the group exchange may
// have sent its group); one that succeeds sends exactly one reply, which
// the client's own parser reads, with the server's host-key blob, an f
// strictly between 1 and p - 1, a signature blob of the negotiated type,
// and a signature over the 20-byte hash that became the session
// identifier in the key set.
//
// Input: a flag byte (bits 0-1: 0 group 1, 1 group 14, otherwise the group
// exchange; bit 2: ssh-dss instead of ssh-rsa), then the client's messages
// (packet_script.h). The exchange hands the server the next message whose
// code it waits for and passes over the others, as the transport's
// dispatcher would; when the messages run out, nothing more arrives.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/kex/dh_exchange.h"
#include "ssh/kex/dh_group.h"
#include "ssh/kex/dh_messages.h"
#include "ssh/kex/server_host_keys.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_key_exchange.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/transport/ssh2_transport.h"

using namespace qvn;

namespace {

void PutMpint(SshWriter& w, const BIGNUM* n) {
  EncodedMpint m;
  FUZZ_CHECK(m.Encode(n));
  w.PutBytes(m.data(), m.size());
}

void SetBlob(IKwPublicKeyFile& file, const char* type, std::initializer_list<const BIGNUM*> numbers) {
  IKwByteString blob;
  SshWriter w(blob);
  w.PutString(type);
  for (const BIGNUM* n : numbers) PutMpint(w, n);
  uint8_t* p = file.blob.Resize(0, blob.length);
  FUZZ_CHECK(p != nullptr);
  std::copy(blob.Bytes(), blob.Bytes() + blob.length, p);
  file.blobLength = blob.length;
  file.keyType.AssignCString(type);
}

// Small keys made once per process: each run signs with one of them.
IKwSsh2ServerHostKeys& HostKeys() {
  static IKwSsh2ServerHostKeys* keys = [] {
    auto* k = new IKwSsh2ServerHostKeys;
    auto rsa = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
    auto dsa = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
    FUZZ_CHECK(rsa->Generate(1024) && dsa->Generate(1024));
    const BIGNUM *n, *e, *p, *q, *g, *y;
    RSA_get0_key(rsa->key.get(), &n, &e, nullptr);
    DSA_get0_pqg(dsa->key.get(), &p, &q, &g);
    DSA_get0_key(dsa->key.get(), &y, nullptr);
    SetBlob(k->rsaPublic, "ssh-rsa", {e, n});
    SetBlob(k->dsaPublic, "ssh-dss", {p, q, g, y});
    k->rsaPrivate.key = std::move(rsa);
    k->dsaPrivate.key = std::move(dsa);
    return k;
  }();
  return *keys;
}

const char* const kMethods[] = {"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1",
                                "diffie-hellman-group-exchange-sha1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int method = std::min(data[0] & 3, 2);
  const char* hostKey = (data[0] & 4) ? "ssh-dss" : "ssh-rsa";
  std::vector<std::string> script = fuzz::SplitMessages(data + 1, size - 1);
  std::deque<std::string> fromClient(script.begin(), script.end());

  IKwByteString serverLine("SSH-2.0-QvnKexTestServer_1.0"), clientLine("SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u10");
  IKwSSH_v2_TransportLayer transport;
  transport.V_C = &serverLine;
  transport.V_S = &clientLine;
  IKwSsh2KeySet keySet;
  keySet.I_C.AssignCString("\x14" "server kexinit");
  keySet.I_S.AssignCString("\x14" "client kexinit");
  keySet.hostKey = CreateHostKey(hostKey);
  keySet.incoming.cipher = CreateCipher("aes128-ctr");
  keySet.outgoing.cipher = CreateCipher("aes128-ctr");
  keySet.incoming.mac = CreateMac("hmac-sha1");
  keySet.outgoing.mac = CreateMac("hmac-sha1");

  std::vector<std::string> sent;
  std::string current;
  IKwKexMessageExchange exchange = [&](IKwSsh2PacketBuffer* packet, std::initializer_list<uint8_t> replies,
                                       const uint8_t** reply, int32_t* replyLength) {
    *reply = nullptr;
    *replyLength = 0;
    if (packet) sent.emplace_back(reinterpret_cast<const char*>(packet->payload()), size_t(packet->payloadLength));
    if (replies.size() == 0) return packet != nullptr;
    while (!fromClient.empty()) {
      current = std::move(fromClient.front());
      fromClient.pop_front();
      if (!current.empty() && std::find(replies.begin(), replies.end(), uint8_t(current[0])) != replies.end()) {
        *reply = reinterpret_cast<const uint8_t*>(current.data());
        *replyLength = int32_t(current.size());
        return true;
      }
    }
    return false;
  };

  auto kex = CreateKeyExchange(kMethods[method], KexRole::kServer);
  FUZZ_CHECK(kex != nullptr);
  const bool gex = method == 2;
  const bool ok = kex->Run(transport, keySet, &HostKeys(), exchange) == 1;

  // The group exchange's group goes out before e is read.
  size_t groups = gex && !sent.empty() && uint8_t(sent[0][0]) == kMsgKexDhGexGroup ? 1 : 0;
  if (!ok) {
    FUZZ_CHECK(sent.size() == groups);
    return 0;
  }
  FUZZ_CHECK(sent.size() == groups + 1);
  const std::string& reply = sent.back();
  FUZZ_CHECK(uint8_t(reply[0]) == (gex ? kMsgKexDhGexReply : kMsgKexDhReply));
  IKwDhReply r;
  FUZZ_CHECK(ParseDhReply(reinterpret_cast<const uint8_t*>(reply.data()) + 1, reply.size() - 1, r));
  const IKwPublicKeyFile& own = (data[0] & 4) ? HostKeys().dsaPublic : HostKeys().rsaPublic;
  FUZZ_CHECK(r.hostKeyBlobLength == uint32_t(own.blobLength) &&
             std::equal(r.hostKeyBlob, r.hostKeyBlob + r.hostKeyBlobLength, own.blob.data));
  IKwDhGroup group;
  FUZZ_CHECK(method == 0 ? CreateDhGroup1Params(group) : CreateDhGroup14Params(group));
  FUZZ_CHECK(IsValidDhPublicValue(r.f.get(), group.p.get()));
  SshReader signature(r.signature, r.signatureLength);
  std::string type;
  FUZZ_CHECK(signature.ReadString(type) && type == hostKey);
  // The signature covers the hash the keys were derived from.
  FUZZ_CHECK(keySet.sessionId.length == int32_t(kDhHashLength));
  auto verifier = CreateHostKey(hostKey);
  FUZZ_CHECK(verifier->ReadBlob(r.hostKeyBlob, r.hostKeyBlobLength) == 1);
  FUZZ_CHECK(verifier->VerifySignature(r.signature, r.signatureLength, keySet.sessionId.Bytes(), kDhHashLength) == 1);
  return 0;
}
