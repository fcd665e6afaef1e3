#pragma once
// IKwSsh2ServerHostKeys: the keys a server role of the key exchange proves
// itself with: a private-key holder and a public-key file for each of
// "ssh-dss" and "ssh-rsa". The public file gives the host-key blob K_S that
// the client sees, the private key signs the exchange hash. Either type may
// be missing; an exchange that negotiated a missing type fails.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/keys/private_key_algorithm.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/public_key_file.h"

namespace qvn {

struct IKwSsh2ServerHostKeys {
  IKwPrivateKeyFile dsaPrivate;
  IKwPrivateKeyFile rsaPrivate;
  IKwPublicKeyFile dsaPublic;  // its blob is the "ssh-dss" host-key blob
  IKwPublicKeyFile rsaPublic;  // "ssh-rsa"
};

// The public blob for "ssh-rsa" or "ssh-dss" (names compared exactly).
// False for another name, a missing blob, or a blob of another key type:
// the client would be shown a host key of a type it did not agree to.
bool GetServerHostKeyBlob(const IKwSsh2ServerHostKeys& keys, const char* keyType, const uint8_t** blob,
                          size_t* length);

// Signs H with the private key of that type ("ssh-rsa" with the RSA key,
// "ssh-dss" with the DSA key; names compared exactly) into `signature` (the
// bare signature bytes, not yet wrapped in the signature blob). False for
// another name, a missing key or a failed signature.
bool SignWithServerHostKey(const char* keyType, IKwSsh2ServerHostKeys& keys, IKwByteString& signature,
                           const uint8_t* H, size_t hLength);

// Feeds H to the key's signing digest from a fresh start and signs it; the
// signature bytes are copied to `signature`.
bool SignExchangeHash(IKwSSH_v2_PrivateKeyAlgorithm& key, const uint8_t* H, size_t hLength,
                      IKwByteString& signature);

}  // namespace qvn
