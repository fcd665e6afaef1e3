#pragma once
// RSA helpers over the crypto library's RSA record: building keys from
// components, PKCS#1 v1.5 encryption and decryption, and SHA-1 signatures
// made and verified exactly as RFC 3447 (RSASSA-PKCS1-v1_5) defines them.

#include <cstddef>
#include <cstdint>

#include "foundation/mem_block.h"
#include "ssh/crypto/key_component.h"

namespace qvn {

// The 15-byte DER prefix of a SHA-1 DigestInfo; the 20 digest bytes follow.
inline constexpr uint8_t kSha1DigestInfoPrefix[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                                      0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
inline constexpr size_t kSha1DigestInfoLength = 35;

// A new public key holding n and e (host keys, SSH1 keys); none on failure.
RsaPtr CreateRsaPublicKey(const KeyComponent& n, const KeyComponent& e);

// A new key with n, e, d, p, q and iqmp from the components (indexed as in
// key_component.h). A component without bytes keeps the number that
// `existing` already has, or gives the small number in its length when there
// is none. dmp1 and dmq1 come from components 5 and 6 when both have bytes,
// else they are computed as d mod (p-1) and d mod (q-1). `existing` is not
// changed; none on failure.
RsaPtr BuildRsaPrivateKey(const RSA* existing, const KeyComponent (&components)[kRsaComponentCount]);

// True when the private key is internally consistent (p*q = n, d inverts e,
// the CRT numbers fit): a key decrypted with a wrong pass phrase fails here.
bool IsRsaPrivateKeyValid(const RSA* key);

// PKCS#1 v1.5 encryption (block type 2) with the public key into a new
// buffer of the modulus size. False when the data does not fit.
bool RsaPublicEncrypt(RSA* key, const uint8_t* data, size_t length, IKwMemBlock& out, int32_t& outLength);

// PKCS#1 v1.5 decryption (block type 2) with the private key; outLength is
// the length of the recovered message.
bool RsaPrivateDecrypt(RSA* key, const uint8_t* data, size_t length, IKwMemBlock& out, int32_t& outLength);

// Signs a 20-byte SHA-1 digest (EMSA-PKCS1-v1_5, block type 1) into
// `signature`, which must hold the modulus size; outLength is that size.
bool RsaSignSha1(const uint8_t (&digest)[20], uint8_t* signature, size_t capacity, int32_t& outLength, RSA* key);

// Verifies an RSA SHA-1 signature over the data. The decoded block must be
// exactly 00 01, at least 8 FF bytes, 00 and the DigestInfo of the data's
// digest, filling the modulus. A signature shorter than the modulus is read
// as the same number with its leading zero bytes restored, as peers send it.
bool RsaVerifySha1(const RSA* key, const uint8_t* data, size_t dataLength, const uint8_t* signature,
                   size_t signatureLength);

}  // namespace qvn
