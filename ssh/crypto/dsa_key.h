#pragma once
// DSA helpers over the crypto library's DSA record: key construction and
// SHA-1 signatures in the 40-byte form of "ssh-dss" (r then s, 20 bytes
// each, right-aligned).

#include <cstddef>
#include <cstdint>

#include "ssh/crypto/key_component.h"

namespace qvn {

inline constexpr size_t kDsaSignatureLength = 40;

// A new public key holding p, q, g and y (ssh-dss host keys).
DsaPtr CreateDsaPublicKey(const KeyComponent& p, const KeyComponent& q, const KeyComponent& g,
                          const KeyComponent& y);

// A new private key from the five components (indexed as in
// key_component.h); none when any of them has no bytes.
DsaPtr CreateDsaPrivateKey(const KeyComponent (&components)[kDsaComponentCount]);

// True when the private key is consistent: 1 < g < p, 0 < x < q and
// y = g^x mod p. A key decrypted with a wrong pass phrase fails here.
bool IsDsaPrivateKeyValid(const DSA* key);

// Signs a 20-byte SHA-1 digest into the 40-byte signature blob. Fails when
// r or s needs more than 20 bytes (a q longer than 160 bits).
bool DsaSignSha1(const uint8_t (&digest)[20], uint8_t (&signature)[kDsaSignatureLength], DSA* key);

// Verifies the 40-byte signature blob over the data (SHA-1). Any other
// signature length is refused.
bool DsaVerifySha1(const DSA* key, const uint8_t* signature, size_t signatureLength, const uint8_t* data,
                   size_t dataLength);

}  // namespace qvn
