/*
 * Holds the steps that the client and server roles must perform identically: hashing the exchange,
 * encoding numbers as mpints and choosing the session identifier. The parameters and hash input
 * only borrow their data, so the callers keep it alive.
 */
#include "ssh/kex/dh_exchange.h"

#include "platform/secure_wipe.h"
#include "ssh/codec/ssh2_mpint.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/kex/ssh2_key_set.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn {

namespace {

bool HashBytes(SHA_CTX& ctx, std::span<const uint8_t> bytes) {
  // An empty view may have a null data pointer, so it is skipped and counts as success.
  return bytes.empty() || SHA1_Update(&ctx, bytes.data(), bytes.size());
}

bool HashString(SHA_CTX& ctx, std::span<const uint8_t> bytes) {
  // The length goes in even for an empty string, as four zero bytes; a 20-byte string feeds 24
  // bytes to the hash.
  uint8_t length[4];
  StoreUint32(length, static_cast<uint32_t>(bytes.size()));
  return SHA1_Update(&ctx, length, sizeof(length)) && HashBytes(ctx, bytes);
}

}  // namespace

IKwDhExchangeParams MakeDhExchangeParams(IKwSSH_v2_TransportLayer& transport, const IKwDhGroup& group,
                                         uint8_t initCode, uint8_t replyCode) {
  IKwDhExchangeParams params;
  params.transport = &transport;
  params.p = group.p.get();
  params.g = group.g.get();
  params.initCode = initCode;
  params.replyCode = replyCode;
  return params;
}

bool ComputeDhExchangeHash(const IKwDhHashInput& in, uint8_t (&H)[kDhHashLength]) {
  SHA_CTX ctx;
  // The chain stops at the first failure, and H is written only by the last step, so H means
  // nothing when the result is false.
  bool ok = SHA1_Init(&ctx) && HashString(ctx, in.V_C) && HashString(ctx, in.V_S) && HashString(ctx, in.I_C) &&
            HashString(ctx, in.I_S) && HashString(ctx, in.K_S) && HashBytes(ctx, in.groupPart) &&
            HashBytes(ctx, in.e) && HashBytes(ctx, in.f) && HashBytes(ctx, in.K) && SHA1_Final(H, &ctx);
  // The context has seen K.
  SecureWipe(&ctx, sizeof(ctx));
  return ok;
}

EncodedMpint::~EncodedMpint() { SecureWipe(bytes_.data(), bytes_.size()); }

bool EncodedMpint::Encode(const BIGNUM* number) {
  // Wiped first because the assignment below may release the old storage with a former secret in
  // it.
  SecureWipe(bytes_.data(), bytes_.size());
  bytes_.assign(Ssh2MpintBufferSize(number), 0);
  int padded = WriteSsh2Mpint(bytes_.size(), bytes_.data(), number);
  if (padded < 0) return false;
  // The buffer has room for a leading zero byte, needed only when the number's top bit is set.
  // Without it the last byte is unused and must go, or it would enter the hash and the message.
  if (!padded) bytes_.pop_back();
  return true;
}

const IKwByteString& SettleSessionId(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                                     const uint8_t (&H)[kDhHashLength]) {
  // On a re-key the key set's own identifier is left untouched, and the new H serves only as a
  // derivation input.
  if (!transport.sessionId.IsEmpty()) return transport.sessionId;
  keySet.sessionId.Assign(reinterpret_cast<const char*>(H), int32_t(kDhHashLength));
  return keySet.sessionId;
}

}  // namespace qvn
