/*
 * Finds the server's public host-key blob for a negotiated key type and signs an exchange hash
 * with the private key of that type. Both paths choose a key by exact name and then check the type
 * the loaded key itself reports, so a key in the wrong holder is refused. SignWithServerHostKey
 * makes that choice and leaves the signing to SignExchangeHash.
 */
#include "ssh/kex/server_host_keys.h"

#include <cstring>

#include <openssl/sha.h>

namespace qvn {

namespace {

bool Is(const char* keyType, const char* name) { return keyType && std::strcmp(keyType, name) == 0; }

}  // namespace

bool GetServerHostKeyBlob(const IKwSsh2ServerHostKeys& keys, const char* keyType, const uint8_t** blob,
                          size_t* length) {
  *blob = nullptr;
  *length = 0;
  const IKwPublicKeyFile* file = Is(keyType, "ssh-rsa")   ? &keys.rsaPublic
                                 : Is(keyType, "ssh-dss") ? &keys.dsaPublic
                                                          : nullptr;
  // The stored length is signed, so zero and negative values are refused before the cast below
  // could turn them into a huge size.
  if (!file || !file->blob.data || file->blobLength <= 0 || file->blobLength > file->blob.size) return false;
  if (!Is(file->keyType.GetString(), keyType)) return false;
  *blob = file->blob.data;
  *length = size_t(file->blobLength);
  return true;
}

bool SignWithServerHostKey(const char* keyType, IKwSsh2ServerHostKeys& keys, IKwByteString& signature,
                           const uint8_t* H, size_t hLength) {
  signature.Empty();
  IKwSSH_v2_PrivateKeyAlgorithm* key = nullptr;
  int wanted = 0;
  if (Is(keyType, "ssh-rsa")) {
    key = keys.rsaPrivate.key.get();
    wanted = kPrivateKeyTypeRsa;
  } else if (Is(keyType, "ssh-dss")) {
    key = keys.dsaPrivate.key.get();
    wanted = kPrivateKeyTypeDsa;
  }
  // A holder loaded with the other kind of key would sign under the wrong
  // name.
  if (!key || !key->HasKey() || key->GetKeyType() != wanted) return false;
  return SignExchangeHash(*key, H, hLength, signature);
}

bool SignExchangeHash(IKwSSH_v2_PrivateKeyAlgorithm& key, const uint8_t* H, size_t hLength,
                      IKwByteString& signature) {
  signature.Empty();
  // Sign takes no data argument: it works from what signContext has absorbed, so the context must
  // be restarted for each signature or bytes of an earlier one would be signed too.
  if (!H || !SHA1_Init(&key.signContext) || !SHA1_Update(&key.signContext, H, hLength)) return false;
  int32_t length = 0;
  const uint8_t* bytes = key.Sign(length);
  if (!bytes || length <= 0) return false;
  signature.AppendBytes(bytes, length);
  return true;
}

}  // namespace qvn
