#include "ssh/kex/client_diffie_hellman.h"

#include <cstring>
#include <vector>

#include <openssl/sha.h>

#include "platform/secure_wipe.h"
#include "ssh/kex/dh_group.h"
#include "ssh/kex/dh_messages.h"
#include "ssh/session/session_callback.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_key_derivation.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/codec/ssh2_mpint.h"
#include "ssh/transport/ssh2_transport.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

namespace {

// The numbers of one exchange; cleared when freed (x and K are secrets).
struct IKwDhWorkspace {
  BnCtxPtr context{BN_CTX_new()};
  BignumPtr x{BN_secure_new()};
  BignumPtr e{BN_new()};
  BignumPtr K{BN_secure_new()};
  bool ok() const { return context && x && e && K; }
};

// An encoded mpint whose bytes are wiped when it goes (K is a secret).
struct EncodedMpint {
  std::vector<uint8_t> bytes;
  ~EncodedMpint() { SecureWipe(bytes.data(), bytes.size()); }
  bool Encode(const BIGNUM* number) {
    bytes.assign(Ssh2MpintBufferSize(number), 0);
    int padded = WriteSsh2Mpint(bytes.size(), bytes.data(), number);
    if (padded < 0) return false;
    if (!padded) bytes.pop_back();
    return true;
  }
};

void HashString(SHA_CTX& ctx, const void* data, size_t n) {
  uint8_t length[4];
  StoreUint32(length, static_cast<uint32_t>(n));
  SHA1_Update(&ctx, length, 4);
  if (n) SHA1_Update(&ctx, data, n);
}

void HashUint32(SHA_CTX& ctx, uint32_t value) {
  uint8_t bytes[4];
  StoreUint32(bytes, value);
  SHA1_Update(&ctx, bytes, 4);
}

// The host key of a re-key must be the key of the first exchange.
bool SameHostKey(IKwSSH_v2_HostKey& active, IKwSSH_v2_HostKey& offered) {
  IKwMemBlock a, b;
  int32_t aLength = 0, bLength = 0;
  const char* aName = nullptr;
  const char* bName = nullptr;
  return active.WriteBlob(a, aLength, aName) && offered.WriteBlob(b, bLength, bName) && aLength == bLength &&
         std::memcmp(a.data, b.data, size_t(aLength)) == 0;
}

void ReportError(IKwSSH_v2_TransportLayer& transport, const char* text) {
  if (IKwConnectionParams* params = transport.ConnectionParams())
    params->Notify(kEventError, reinterpret_cast<intptr_t>(text));
}

// The exchange over a group, with the message codes of its method.
IKwDhExchangeParams GroupExchangeParams(IKwSSH_v2_TransportLayer& transport, const IKwDhGroup& group,
                                        uint8_t initCode, uint8_t replyCode) {
  IKwDhExchangeParams params;
  params.transport = &transport;
  params.p = group.p.get();
  params.g = group.g.get();
  params.initCode = initCode;
  params.replyCode = replyCode;
  return params;
}

int RunFixedGroup(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, const IKwKexMessageExchange& exchange,
                  bool (*create)(IKwDhGroup&)) {
  IKwDhGroup group;
  if (!create(group)) return 0;
  return ClientDiffieHellman(exchange, keySet, GroupExchangeParams(transport, group, kMsgKexDhInit, kMsgKexDhReply));
}

}  // namespace

int RunClientGroup1Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                       const IKwKexMessageExchange& exchange) {
  return RunFixedGroup(transport, keySet, exchange, CreateDhGroup1Params);
}

int RunClientGroup14Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                        const IKwKexMessageExchange& exchange) {
  return RunFixedGroup(transport, keySet, exchange, CreateDhGroup14Params);
}

int RunClientGroupExchange(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                           const IKwKexMessageExchange& exchange) {
  IKwSsh2PacketBuffer request;
  uint8_t* p = request.Allocate(13);
  if (!p) return 0;
  p[0] = kMsgKexDhGexRequest;
  StoreUint32(p + 1, kGexRequestMin);
  StoreUint32(p + 5, kGexRequestPreferred);
  StoreUint32(p + 9, kGexRequestMax);
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!exchange(&request, {kMsgKexDhGexGroup}, &reply, &replyLength) || !reply || replyLength < 2) return 0;
  // The reply stays valid only until the next read: keep the body.
  std::vector<uint8_t> body(reply + 1, reply + replyLength);
  IKwDhGroup group;
  if (!ParseDhGexGroup(body.data(), body.size(), group)) return 0;
  if (!IsAcceptableExchangeGroup(group.p.get(), group.g.get())) {
    ReportError(transport, "The gateway offered a Diffie-Hellman group of an unsafe size or generator.");
    return 0;
  }
  IKwDhExchangeParams params = GroupExchangeParams(transport, group, kMsgKexDhGexInit, kMsgKexDhGexReply);
  params.groupPart = body.data();
  params.groupPartLength = body.size();
  return ClientDiffieHellman(exchange, keySet, params);
}

int ClientDiffieHellman(const IKwKexMessageExchange& exchange, IKwSsh2KeySet& keySet,
                        const IKwDhExchangeParams& params) {
  IKwSSH_v2_TransportLayer* transport = params.transport;
  if (!transport || !transport->V_C || !transport->V_S || !keySet.hostKey || !params.p || !params.g) return 0;
  IKwSsh2DirectionKeys& out = keySet.outgoing;
  IKwSsh2DirectionKeys& in = keySet.incoming;
  if (!out.cipher || !out.mac || !in.cipher || !in.mac) return 0;

  IKwDhWorkspace w;
  if (!w.ok() || !GenerateDhPrivateExponent(params.p, w.x.get())) return 0;
  if (!BN_mod_exp(w.e.get(), params.g, w.x.get(), params.p, w.context.get())) return 0;
  EncodedMpint e;
  if (!e.Encode(w.e.get())) return 0;

  IKwSsh2PacketBuffer init;
  uint8_t* payload = init.Allocate(int32_t(1 + e.bytes.size()));
  if (!payload) return 0;
  payload[0] = params.initCode;
  std::memcpy(payload + 1, e.bytes.data(), e.bytes.size());
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  if (!exchange(&init, {params.replyCode}, &reply, &replyLength) || !reply || replyLength < 1) return 0;

  IKwDhReply r;
  if (!ParseDhReply(reply + 1, size_t(replyLength - 1), r)) return 0;
  // A blob the object refuses leaves no key in it; the check below then
  // has nothing to verify with.
  if (!keySet.hostKey->ReadBlob(r.hostKeyBlob, r.hostKeyBlobLength)) return 0;
  if (transport->hostKey && !SameHostKey(*transport->hostKey, *keySet.hostKey)) {
    ReportError(*transport, "The gateway presented a different host key in a key re-exchange; the connection ends.");
    return 0;
  }
  if (!IsValidDhPublicValue(r.f.get(), params.p)) return 0;
  if (!BN_mod_exp(w.K.get(), r.f.get(), w.x.get(), params.p, w.context.get())) return 0;
  EncodedMpint K;
  if (!K.Encode(w.K.get())) return 0;

  uint8_t H[SHA_DIGEST_LENGTH];
  SHA_CTX ctx;
  SHA1_Init(&ctx);
  HashString(ctx, transport->V_C->GetString(), size_t(transport->V_C->length));
  HashString(ctx, transport->V_S->GetString(), size_t(transport->V_S->length));
  HashString(ctx, keySet.I_C.GetString(), size_t(keySet.I_C.length));
  HashString(ctx, keySet.I_S.GetString(), size_t(keySet.I_S.length));
  HashString(ctx, r.hostKeyBlob, r.hostKeyBlobLength);
  if (params.groupPart) {
    HashUint32(ctx, kGexRequestMin);
    HashUint32(ctx, kGexRequestPreferred);
    HashUint32(ctx, kGexRequestMax);
    SHA1_Update(&ctx, params.groupPart, params.groupPartLength);
  }
  SHA1_Update(&ctx, e.bytes.data(), e.bytes.size());
  SHA1_Update(&ctx, r.fField, r.fFieldLength);
  SHA1_Update(&ctx, K.bytes.data(), K.bytes.size());
  SHA1_Final(H, &ctx);
  SecureWipe(&ctx, sizeof(ctx));

  if (!keySet.hostKey->VerifySignature(r.signature, r.signatureLength, H, sizeof(H))) return 0;

  // The session identifier is the hash of the first exchange, for good.
  const IKwByteString* sessionId = &transport->sessionId;
  if (sessionId->IsEmpty()) {
    keySet.sessionId.Assign(reinterpret_cast<const char*>(H), int32_t(sizeof(H)));
    sessionId = &keySet.sessionId;
  }
  IKwSsh2DerivationInput derivation{H, sizeof(H), K.bytes.data(), K.bytes.size(), sessionId->Bytes(),
                                    size_t(sessionId->length)};
  bool keyed = DeriveClientCipherKeys(derivation, *out.cipher, *in.cipher) &&
               DeriveClientMacKeys(derivation, *out.mac, *in.mac);
  SecureWipe(H, sizeof(H));
  return keyed ? 1 : 0;
}

}  // namespace qvn
