/*
 * Stores, looks up and removes passwords and keyboard-interactive answers by sending agent
 * requests through the connection's callback; no secret is kept in this code between calls. An
 * entry is addressed by a kind and a 16-byte MD5 key made from the user name, the server's
 * identity and optional extra bytes, so a secret saved under one host key is not looked up under
 * another. The event code passed down through the functions selects lookup, add or remove.
 */
#include "ssh/userauth/credential_cache.h"

#include <openssl/evp.h>

#include "foundation/mem_block.h"
#include "platform/secure_wipe.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/userauth/ssh2_userauth_prompts.h"

namespace qvn {

namespace {

// Sends one request about the entry (kind, key); for 700 the found secret
// is copied into `found`. True when a 700 found a non-empty secret, or for
// the other codes when the request went out.
bool SendCacheRequest(const IKwConnectionParams* params, const char* kind, const uint8_t (&key)[16], int32_t code,
                      const uint8_t* secret, int32_t secretLength, IKwByteString* found) {
  IKwAgentRequest request;
  request.kind = kind;
  request.id = key;
  request.idLength = 16;
  // For a lookup these two fields are left unset here, because they carry the answer back.
  if (code == kEventAgentAdd) {
    request.secret = secret;
    request.secretLength = secretLength;
  }
  if (!DeliverEngineRequest(params, code, &request)) return false;
  if (code != kEventAgentLookup) return true;
  if (!request.secret || request.secretLength < 1) return false;
  if (found) found->Assign(reinterpret_cast<const char*>(request.secret), request.secretLength);
  return true;
}

}  // namespace

// The blob of the active host key serves as the server's identity. Before a host key is set no key
// can be made, and the cache functions that take the engine then return 0 without sending a
// request.
int MakeCredentialCacheKey(IKwSSH_v2_CLI& engine, const uint8_t* extra, int32_t extraLength, uint8_t (&out)[16]) {
  if (!engine.hostKey) return 0;
  IKwMemBlock blob;
  int32_t blobLength = 0;
  const char* name = nullptr;
  if (!engine.hostKey->WriteBlob(blob, blobLength, name) || blobLength <= 0 || !blob.data) return 0;
  return MakeCredentialCacheKey(engine.ConnectionParams(), blob.data, size_t(blobLength), extra, extraLength, out);
}

// Digests user name, identity and extra bytes in this order; changing the order would make
// existing entries unreachable. An empty user name or identity gives 0, and then out is left as it
// was, so callers must test the result before using the key.
int MakeCredentialCacheKey(const IKwConnectionParams* params, const uint8_t* identity, size_t identityLength,
                           const uint8_t* extra, int32_t extraLength, uint8_t (&out)[16]) {
  if (!params || params->user.IsEmpty() || !identity || identityLength == 0) return 0;
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  if (!md) return 0;
  unsigned int n = 0;
  bool ok = EVP_DigestInit_ex(md, EVP_md5(), nullptr) &&
            EVP_DigestUpdate(md, params->user.GetString(), size_t(params->user.length)) &&
            EVP_DigestUpdate(md, identity, identityLength) &&
            (extraLength <= 0 || !extra || EVP_DigestUpdate(md, extra, size_t(extraLength))) &&
            EVP_DigestFinal_ex(md, out, &n) && n == 16;
  EVP_MD_CTX_free(md);
  // A digest that failed midway leaves no partial key behind in out.
  if (!ok) SecureWipe(out, sizeof(out));
  return ok ? 1 : 0;
}

namespace {

// Only a lookup reports a real outcome: 1 when a non-empty password was found, else 0. An add or
// remove returns 1 even if the request was not delivered, and an empty password is skipped without
// a request.
int AccessPasswordCacheWithKey(const IKwConnectionParams* params, const uint8_t (&key)[16],
                               const IKwByteString* password, int32_t code, IKwByteString* out) {
  if (code == kEventAgentLookup) return SendCacheRequest(params, kPasswordCacheKind, key, code, nullptr, 0, out) ? 1 : 0;
  if (code == kEventAgentAdd) {
    if (password && !password->IsEmpty())
      SendCacheRequest(params, kPasswordCacheKind, key, code, password->Bytes(), password->length, nullptr);
    return 1;
  }
  if (code == kEventAgentRemove) SendCacheRequest(params, kPasswordCacheKind, key, code, nullptr, 0, nullptr);
  return 1;
}

}  // namespace

int AccessPasswordCache(IKwSSH_v2_CLI& engine, const IKwByteString* password, int32_t code, IKwByteString* out) {
  uint8_t key[16];
  if (!MakeCredentialCacheKey(engine, nullptr, 0, key)) return 0;
  return AccessPasswordCacheWithKey(engine.ConnectionParams(), key, password, code, out);
}

// For callers without an engine: passing the same user and the same host key blob as identity
// leads to the same entry as the engine overload.
int AccessPasswordCache(const IKwConnectionParams* params, const uint8_t* identity, size_t identityLength,
                        const IKwByteString* password, int32_t code, IKwByteString* out) {
  uint8_t key[16];
  if (!MakeCredentialCacheKey(params, identity, identityLength, nullptr, 0, key)) return 0;
  return AccessPasswordCacheWithKey(params, key, password, code, out);
}

// The password can be null because a remove sends only the kind and the key.
void ForgetCachedPassword(IKwSSH_v2_CLI& engine) { AccessPasswordCache(engine, nullptr, kEventAgentRemove, nullptr); }

// The 16 digest bytes go into the key as extra bytes, so an answer stored for one request digest
// is not found for a different one.
int AccessKbdIntCache(const uint8_t (&requestDigest)[16], IKwSSH_v2_CLI& engine, int32_t code,
                      IKwByteString& response) {
  uint8_t key[16];
  if (!MakeCredentialCacheKey(engine, requestDigest, 16, key)) return 0;
  switch (code) {
    case kEventAgentLookup: {
      IKwByteString cached;
      if (!SendCacheRequest(engine.ConnectionParams(), kKbdIntCacheKind, key, code, nullptr, 0, &cached)) return 0;
      // The caller's response is replaced only on a hit; after a miss it still holds what it held
      // before.
      response = std::move(cached);
      return 1;
    }
    case kEventAgentAdd:
      // Unlike the password path, which returns 1 here, an empty response is reported as 0.
      if (response.IsEmpty()) return 0;
      SendCacheRequest(engine.ConnectionParams(), kKbdIntCacheKind, key, code, response.Bytes(), response.length,
                       nullptr);
      return 1;
    case kEventAgentRemove:
      SendCacheRequest(engine.ConnectionParams(), kKbdIntCacheKind, key, code, nullptr, 0, nullptr);
      return 1;
    default:
      return 0;
  }
}

void ForgetCachedKbdIntAnswers(const uint8_t (&requestDigest)[16], IKwSSH_v2_CLI& engine) {
  // The remove branch neither reads nor fills the response; this object only satisfies the
  // reference parameter.
  IKwByteString unused;
  AccessKbdIntCache(requestDigest, engine, kEventAgentRemove, unused);
}

}  // namespace qvn
