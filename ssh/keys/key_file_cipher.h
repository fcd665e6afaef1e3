#pragma once
// The decryption of encrypted key files: CBC decryption over the engine's
// cipher records (AES through the cryptographic engine's provider when one
// is active), and the derivations of the file keys from a pass phrase. No
// padding is removed; derived keys are wiped by their holders.

#include <cstddef>
#include <cstdint>

namespace qvn {

// One-shot CBC decryption of `length` bytes (a multiple of the block size;
// out may equal in). False when the cipher cannot be keyed or run.
bool Decrypt3DesCbc(uint8_t* out, const uint8_t* in, const uint8_t (&key)[24], const uint8_t (&iv)[8],
                    size_t length);
bool DecryptAes128Cbc(uint8_t* out, const uint8_t* in, const uint8_t (&key)[16], const uint8_t (&iv)[16],
                      size_t length);

// The SSH1 "3des" of key files: three DES-CBC passes with zero IVs, keys
// k1 = k3 = bytes 0-7 and k2 = bytes 8-15 of the 16-byte key.
bool DecryptSsh1TripleDes(uint8_t* out, const uint8_t* in, const uint8_t (&key)[16], size_t length);

// The key of an encrypted PEM file: EVP_BytesToKey with MD5 and one round,
// D1 = MD5(P || S), Di = MD5(D(i-1) || P || S), cut to keyLength bytes
// (24 for DES-EDE3-CBC, 16 for AES-128-CBC; other lengths fail).
bool DerivePemKey(uint8_t* key, size_t keyLength, const uint8_t* passphrase, size_t passphraseLength,
                  const uint8_t (&salt)[8]);

// The 3DES key of an SSH.com private-key file. With `direct` (only for a
// pass phrase of 24 bytes or more): its first 24 bytes. Otherwise
// MD5(P) || MD5(P || MD5(P)) cut to 24 bytes, which is also what PuTTY
// writes for long pass phrases.
void DeriveSshComKey(uint8_t (&key)[24], const uint8_t* passphrase, size_t passphraseLength, bool direct);

}  // namespace qvn
