/*
 * Runs the client's half of an SSH Diffie-Hellman key exchange, ending with keys in the cipher and
 * MAC objects of both directions. The entry points differ in where the group comes from: two use a
 * built-in one, the third asks the server for one and checks it. They then hand over to
 * ClientDiffieHellman, which sends e, reads the reply and stops at the first failed check.
 * Messages travel through the caller's exchange callback. The parsed reply points into the
 * received message, so nothing more may be read until the signature is verified.
 */
#include "ssh/kex/client_diffie_hellman.h"

#include <cstring>
#include <vector>

#include "platform/secure_wipe.h"
#include "ssh/kex/dh_exchange.h"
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
  // Any of the allocations can fail, so this must be checked before a member is used.
  bool ok() const { return context && x && e && K; }
};

// The host key of a re-key must be the key of the first exchange.
bool SameHostKey(IKwSSH_v2_HostKey& active, IKwSSH_v2_HostKey& offered) {
  IKwMemBlock a, b;
  int32_t aLength = 0, bLength = 0;
  const char* aName = nullptr;
  const char* bName = nullptr;
  // A key that cannot be written out counts as a different key, which ends the re-key rather than
  // letting it pass unchecked.
  return active.WriteBlob(a, aLength, aName) && offered.WriteBlob(b, bLength, bName) && aLength == bLength &&
         std::memcmp(a.data, b.data, size_t(aLength)) == 0;
}

void ReportError(IKwSSH_v2_TransportLayer& transport, const char* text) {
  // The text travels as an integer holding its address; callers here pass string literals, so the
  // pointer stays valid however long the receiver keeps it.
  if (IKwConnectionParams* params = transport.ConnectionParams())
    params->Notify(kEventError, reinterpret_cast<intptr_t>(text));
}

int RunFixedGroup(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, const IKwKexMessageExchange& exchange,
                  bool (*create)(IKwDhGroup&)) {
  // The exchange parameters hold bare pointers to this group's numbers, so it has to outlive the
  // ClientDiffieHellman call.
  IKwDhGroup group;
  if (!create(group)) return 0;
  return ClientDiffieHellman(exchange, keySet, MakeDhExchangeParams(transport, group, kMsgKexDhInit, kMsgKexDhReply));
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
  // One code byte and three 4-byte sizes: 1 + 3 * 4 = 13, with the sizes at offsets 1, 5 and 9.
  uint8_t* p = request.Allocate(13);
  if (!p) return 0;
  p[0] = kMsgKexDhGexRequest;
  StoreUint32(p + 1, kGexRequestMin);
  StoreUint32(p + 5, kGexRequestPreferred);
  StoreUint32(p + 9, kGexRequestMax);
  const uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  // Needs the message code and at least one byte of body, because the code below skips the first
  // byte.
  if (!exchange(&request, {kMsgKexDhGexGroup}, &reply, &replyLength) || !reply || replyLength < 2) return 0;
  // The hash takes the sizes we asked for (the request's bytes were
  // framed in place), then the group's body as received; the reply stays
  // valid only until the next read.
  std::vector<uint8_t> groupPart(12);
  StoreUint32(&groupPart[0], kGexRequestMin);
  StoreUint32(&groupPart[4], kGexRequestPreferred);
  StoreUint32(&groupPart[8], kGexRequestMax);
  groupPart.insert(groupPart.end(), reply + 1, reply + replyLength);
  IKwDhGroup group;
  if (!ParseDhGexGroup(reply + 1, size_t(replyLength - 1), group)) return 0;
  // The parser accepts an empty number as 0, so this is where a zero p or g is turned away, before
  // either is used in a calculation.
  if (!IsAcceptableExchangeGroup(group.p.get(), group.g.get())) {
    ReportError(transport, "The gateway offered a Diffie-Hellman group of an unsafe size or generator.");
    return 0;
  }
  IKwDhExchangeParams params = MakeDhExchangeParams(transport, group, kMsgKexDhGexInit, kMsgKexDhGexReply);
  // Only a view of the local vector, which therefore must not change or go away before the
  // exchange returns.
  params.groupPart = groupPart;
  return ClientDiffieHellman(exchange, keySet, params);
}

int ClientDiffieHellman(const IKwKexMessageExchange& exchange, IKwSsh2KeySet& keySet,
                        const IKwDhExchangeParams& params) {
  IKwSSH_v2_TransportLayer* transport = params.transport;
  if (!transport || !transport->V_C || !transport->V_S || !keySet.hostKey || !params.p || !params.g) return 0;
  IKwSsh2DirectionKeys& out = keySet.outgoing;
  IKwSsh2DirectionKeys& in = keySet.incoming;
  // Checked before anything is sent, since the derivation at the end dereferences all four
  // objects.
  if (!out.cipher || !out.mac || !in.cipher || !in.mac) return 0;

  IKwDhWorkspace w;
  if (!w.ok() || !GenerateDhPrivateExponent(params.p, w.x.get())) return 0;
  if (!BN_mod_exp(w.e.get(), params.g, w.x.get(), params.p, w.context.get())) return 0;
  EncodedMpint e;
  if (!e.Encode(w.e.get())) return 0;

  IKwSsh2PacketBuffer init;
  // The message code plus the whole mpint. In group 14 an e with its top bit set takes 4 + 1 + 256
  // = 261 bytes, making a payload of 262.
  uint8_t* payload = init.Allocate(int32_t(1 + e.size()));
  if (!payload) return 0;
  payload[0] = params.initCode;
  std::memcpy(payload + 1, e.data(), e.size());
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
  // Must come before K is computed: an f of 1, for example, would make K equal 1 whatever x is.
  if (!IsValidDhPublicValue(r.f.get(), params.p)) return 0;
  if (!BN_mod_exp(w.K.get(), r.f.get(), w.x.get(), params.p, w.context.get())) return 0;
  EncodedMpint K;
  if (!K.Encode(w.K.get())) return 0;

  IKwDhHashInput hash;
  hash.V_C = BytesOf(*transport->V_C);
  hash.V_S = BytesOf(*transport->V_S);
  hash.I_C = BytesOf(keySet.I_C);
  hash.I_S = BytesOf(keySet.I_S);
  // The blob and f enter the hash as received, not re-encoded, so that both sides hash identical
  // bytes.
  hash.K_S = std::span<const uint8_t>(r.hostKeyBlob, r.hostKeyBlobLength);
  hash.groupPart = params.groupPart;
  hash.e = e.span();
  hash.f = std::span<const uint8_t>(r.fField, r.fFieldLength);
  hash.K = K.span();
  uint8_t H[kDhHashLength];
  if (!ComputeDhExchangeHash(hash, H)) return 0;

  // The signature over H ties the host key to this exchange. It has to hold before the session
  // identifier is settled and before any key is derived.
  if (!keySet.hostKey->VerifySignature(r.signature, r.signatureLength, H, sizeof(H))) return 0;

  // The session identifier is the hash of the first exchange, for good.
  const IKwByteString& sessionId = SettleSessionId(*transport, keySet, H);
  IKwSsh2DerivationInput derivation{H, sizeof(H), K.data(), K.size(), sessionId.Bytes(), size_t(sessionId.length)};
  // The derivation points at H and K, so both must stay intact until the MAC keys are done. If the
  // second step fails the ciphers may already be keyed, so a result of 0 means the key set must
  // not be used.
  bool keyed = DeriveClientCipherKeys(derivation, *out.cipher, *in.cipher) &&
               DeriveClientMacKeys(derivation, *out.mac, *in.mac);
  SecureWipe(H, sizeof(H));
  return keyed ? 1 : 0;
}

}  // namespace qvn
