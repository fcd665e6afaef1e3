/*
 * Runs the server's half of the Diffie-Hellman exchange, from the client's first message to the
 * signed reply. The fixed-group entry points go straight to ServerDiffieHellman; the group
 * exchange first reads a request and sends a group. ServerDiffieHellman makes the private
 * exponent, reads the init message and lets AnswerDhInit do the calculation, signing and key
 * derivation without any messages of its own. The reply is sent only after the keys of both
 * directions are in place. The key set and transport name things from the local side, so client
 * and server values are swapped when hashed.
 */
#include "ssh/kex/server_diffie_hellman.h"

#include <cstring>
#include <vector>

#include "platform/secure_wipe.h"
#include "ssh/codec/ssh2_packet_buffer.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/kex/dh_client_messages.h"
#include "ssh/kex/dh_group.h"
#include "ssh/transport/ssh2_message_numbers.h"
#include "ssh/kex/ssh2_key_derivation.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn {

namespace {

// Sends a payload through the exchange without waiting for an answer.
bool SendThrough(const IKwKexMessageExchange& exchange, const IKwByteString& payload) {
  IKwSsh2PacketBuffer packet;
  uint8_t* p = packet.Allocate(payload.length);
  if (!p) return false;
  std::memcpy(p, payload.Bytes(), size_t(payload.length));
  const uint8_t* ignored = nullptr;
  int32_t ignoredLength = 0;
  // The empty list of codes means that no answer is expected, so the two output values are not
  // used.
  return exchange(&packet, {}, &ignored, &ignoredLength);
}

int RunFixedGroup(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys& hostKeys,
                  const IKwKexMessageExchange& exchange, bool (*create)(IKwDhGroup&)) {
  // The parameters passed on point into this group, so it must live until the exchange returns.
  IKwDhGroup group;
  if (!create(group)) return 0;
  return ServerDiffieHellman(hostKeys, exchange, keySet,
                             MakeDhExchangeParams(transport, group, kMsgKexDhInit, kMsgKexDhReply));
}

// Everything an answer needs besides the client's message: both lines, the
// group and the algorithm objects the keys go to.
bool CanAnswer(const IKwDhExchangeParams& params, const IKwSsh2KeySet& keySet) {
  const IKwSSH_v2_TransportLayer* transport = params.transport;
  // Covers every pointer that AnswerDhInit later dereferences without a further check, hostKey
  // included, since its name selects the signing key.
  return transport && transport->V_C && transport->V_S && params.p && params.g && keySet.hostKey &&
         keySet.incoming.cipher && keySet.incoming.mac && keySet.outgoing.cipher && keySet.outgoing.mac;
}

}  // namespace

int RunServerGroup1Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys& hostKeys,
                       const IKwKexMessageExchange& exchange) {
  return RunFixedGroup(transport, keySet, hostKeys, exchange, CreateDhGroup1Params);
}

int RunServerGroup14Kex(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet, IKwSsh2ServerHostKeys& hostKeys,
                        const IKwKexMessageExchange& exchange) {
  return RunFixedGroup(transport, keySet, hostKeys, exchange, CreateDhGroup14Params);
}

int RunServerGroupExchange(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                           IKwSsh2ServerHostKeys& hostKeys, const IKwKexMessageExchange& exchange) {
  const uint8_t* message = nullptr;
  int32_t length = 0;
  // With no packet to send, the call only waits for a message. Both request forms are accepted
  // here, the old one under the code of the plain init message.
  if (!exchange(nullptr, {kMsgKexDhInit, kMsgKexDhGexRequest}, &message, &length) || !message || length < 1)
    return 0;
  IKwDhGexRequest request;
  if (!ParseDhGexRequest(message, size_t(length), request)) return 0;

  // One group serves every request: the sizes asked for enter the hash as
  // received, but do not choose anything.
  IKwDhGroup group;
  IKwByteString body;
  // The body is built once and used twice, in the hash and in the message, so the client hashes
  // the same bytes as the server.
  if (!CreateDhGroup14Params(group) || !BuildDhGexGroupBody(group.p.get(), group.g.get(), body)) return 0;
  // Starts with 4 bytes for the old request form or 12 for the new one, followed by p and g.
  std::vector<uint8_t> groupPart(request.hashPart, request.hashPart + request.hashPartLength);
  groupPart.insert(groupPart.end(), body.Bytes(), body.Bytes() + body.length);

  IKwByteString groupMessage;
  SshWriter w(groupMessage);
  w.PutByte(kMsgKexDhGexGroup);
  w.PutBytes(body.Bytes(), size_t(body.length));
  if (!SendThrough(exchange, groupMessage)) return 0;

  IKwDhExchangeParams params = MakeDhExchangeParams(transport, group, kMsgKexDhGexInit, kMsgKexDhGexReply);
  // A view of the local vector, which must stay unchanged until the call below returns.
  params.groupPart = groupPart;
  return ServerDiffieHellman(hostKeys, exchange, keySet, params);
}

int ServerDiffieHellman(IKwSsh2ServerHostKeys& hostKeys, const IKwKexMessageExchange& exchange,
                        IKwSsh2KeySet& keySet, const IKwDhExchangeParams& params) {
  // Checked here as well as in AnswerDhInit, because params.p is needed for the exponent and no
  // message should be awaited for an exchange that cannot finish.
  if (!CanAnswer(params, keySet)) return 0;
  BignumPtr y(BN_secure_new());
  if (!y || !GenerateDhPrivateExponent(params.p, y.get())) return 0;

  const uint8_t* init = nullptr;
  int32_t initLength = 0;
  if (!exchange(nullptr, {params.initCode}, &init, &initLength) || !init || initLength < 1) return 0;
  IKwByteString reply;
  uint8_t H[kDhHashLength];
  // The first byte is the message code, so the body starts one byte in; an init of length 1 yields
  // an empty body, which the parser refuses.
  bool answered = AnswerDhInit(hostKeys, keySet, params, y.get(), init + 1, size_t(initLength - 1), reply, H);
  SecureWipe(H, sizeof(H));
  // A failure to send also gives 0, even though the key set already holds derived keys by then.
  return answered && SendThrough(exchange, reply) ? 1 : 0;
}

bool AnswerDhInit(IKwSsh2ServerHostKeys& hostKeys, IKwSsh2KeySet& keySet, const IKwDhExchangeParams& params,
                  const BIGNUM* y, const uint8_t* initBody, size_t initLength, IKwByteString& reply,
                  uint8_t (&H)[kDhHashLength]) {
  // Emptied first and filled only after the last step that can fail, so a false result leaves no
  // partial reply behind.
  reply.Empty();
  if (!y || !CanAnswer(params, keySet)) return false;
  IKwSSH_v2_TransportLayer* transport = params.transport;
  IKwDhInit init;
  // The range of e must be checked before K is computed from it: an e of 1 would give K = 1 for
  // every y.
  if (!ParseDhInit(initBody, initLength, init) || !IsValidDhPublicValue(init.e.get(), params.p)) return false;

  BnCtxPtr context(BN_CTX_new());
  BignumPtr f(BN_new()), K(BN_secure_new());
  if (!context || !f || !K || !BN_mod_exp(f.get(), params.g, y, params.p, context.get()) ||
      !BN_mod_exp(K.get(), init.e.get(), y, params.p, context.get()))
    return false;
  EncodedMpint fField, kField;
  if (!fField.Encode(f.get()) || !kField.Encode(K.get())) return false;

  // The negotiated host-key object supplies just the name here; the blob and the signature come
  // from the server's own keys of that type.
  const char* keyType = keySet.hostKey->GetName();
  const uint8_t* blob = nullptr;
  size_t blobLength = 0;
  if (!GetServerHostKeyBlob(hostKeys, keyType, &blob, &blobLength)) return false;

  IKwDhHashInput hash;
  // H runs over the client's values first on both sides. This transport keeps its own line in V_C
  // and the peer's in V_S, so they are crossed over here, as are the two KEXINIT payloads;
  // otherwise the client's signature check would fail.
  hash.V_C = BytesOf(*transport->V_S);  // the client's line
  hash.V_S = BytesOf(*transport->V_C);  // our own
  hash.I_C = BytesOf(keySet.I_S);       // the client's KEXINIT
  hash.I_S = BytesOf(keySet.I_C);       // ours
  hash.K_S = std::span<const uint8_t>(blob, blobLength);
  hash.groupPart = params.groupPart;
  // Uses the bytes as received, since the client hashes its own encoding of e.
  hash.e = init.eField;
  hash.f = fField.span();
  hash.K = kField.span();
  if (!ComputeDhExchangeHash(hash, H)) return false;

  IKwByteString signature;
  if (!SignWithServerHostKey(keyType, hostKeys, signature, H, sizeof(H))) return false;

  const IKwByteString& sessionId = SettleSessionId(*transport, keySet, H);
  IKwSsh2DerivationInput derivation{H, sizeof(H), kField.data(), kField.size(), sessionId.Bytes(),
                                    size_t(sessionId.length)};
  // Incoming comes first here while the client passes outgoing first, so on both sides the first
  // object is the one for client-to-server traffic.
  if (!DeriveServerCipherKeys(derivation, *keySet.incoming.cipher, *keySet.outgoing.cipher) ||
      !DeriveServerMacKeys(derivation, *keySet.incoming.mac, *keySet.outgoing.mac))
    return false;

  // The signature field is a string that itself holds two strings, the key type name and the raw
  // signature.
  IKwByteString signatureBlob;
  SshWriter s(signatureBlob);
  s.PutString(keyType);
  s.PutString(signature.Bytes(), size_t(signature.length));
  SshWriter w(reply);
  w.PutByte(params.replyCode);
  w.PutString(blob, blobLength);
  // Written as plain bytes because the encoding already starts with its length; PutString would
  // add a second one. The order of blob, f and signature is the one ParseDhReply reads.
  w.PutBytes(fField.data(), fField.size());
  w.PutString(signatureBlob.Bytes(), size_t(signatureBlob.length));
  return true;
}

bool BuildDhGexGroupBody(const BIGNUM* p, const BIGNUM* g, IKwByteString& body) {
  body.Empty();
  EncodedMpint pField, gField;
  if (!pField.Encode(p) || !gField.Encode(g)) return false;
  SshWriter w(body);
  // Both encodings carry their own length fields, and p must come before g, as ParseDhGexGroup
  // reads them in that order.
  w.PutBytes(pField.data(), pField.size());
  w.PutBytes(gField.data(), gField.size());
  return true;
}

}  // namespace qvn
