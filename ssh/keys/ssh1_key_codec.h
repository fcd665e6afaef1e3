#pragma once
// SSH1 multiple-precision numbers (uint16 bit count, then ceil(bits / 8)
// bytes of big-endian magnitude) and the SSH1 key blobs built from them.

#include <cstddef>
#include <cstdint>

#include "foundation/mem_block.h"
#include "ssh/crypto/key_component.h"
#include "ssh/crypto/openssl_handles.h"
#include "ssh/keys/ssh1_private_key_file.h"

namespace qvn {

class SshReader;

// One mp-int from the reader: its magnitude as a view into the input (no
// bytes for a bit count of 0); false when it runs past the end.
bool ReadSsh1Mpint(SshReader& reader, KeyComponent& out);

// Sizes `out` to reserved + the encoded length and writes each number after
// the reserved bytes (a missing number as bit count 0). Gives the encoded
// length without the reserve; 0 when a number has more than 65535 bits or
// no block can be had.
int32_t EncodeSsh1Mpints(IKwMemBlock& out, const BIGNUM* const* numbers, int count, int32_t reserved);

// n as one mp-int.
int32_t EncodeSsh1Modulus(IKwMemBlock& out, const RSA* key);

// uint32 bit count of n, then mp-ints e and n: the Login Agent id of an
// "ssh-rsa1" key.
int32_t EncodeSsh1PublicKeyBlob(const RSA* key, IKwMemBlock& out);

// mp-ints d, iqmp, q, p: the Login Agent secret of an "ssh-rsa1" key, in the
// order of the key file (SSH1 names the primes the other way round from the
// crypto library, so its u is our q^-1 mod p).
int32_t EncodeSsh1PrivateKeyBlob(const RSA* key, IKwMemBlock& out);

// The public part of an SSH1 key. File form: n, e, then the comment as a
// uint32 length and bytes (a missing or overlong comment gives an empty one).
// In the file form at least one byte must follow each number. Otherwise: a
// uint32 bit count (skipped), e, n (the Login Agent id). Replaces file.key by the public key. Gives the bytes
// used, -1 on failure.
int32_t ParseSsh1PublicKey(size_t length, const uint8_t* bytes, IKwSsh1PrivateKeyFile& file, bool fileForm);

// The private part d, u, then the two primes, completing a key that holds
// n and e. The key is kept only when it is consistent (RSA check); the
// primes are taken in the key file's order first and in the other order
// when only that one fits. Gives the bytes used, -1 on failure.
int32_t ParseSsh1PrivateKey(size_t length, const uint8_t* bytes, IKwSsh1PrivateKeyFile& file);

struct Ssh1ChallengeResponse {
  uint8_t response[16] = {};
  uint8_t sessionId[16] = {};
};

inline constexpr size_t kSsh1ChallengeBytes = 32;

// MD5 over the PKCS#1 v1.5 decryption of the challenge magnitude, taken as
// a number and written as exactly 32 bytes (zeros in front), followed by
// the session id. False when the decryption fails or the number is zero or
// longer than 32 bytes.
bool ComputeSsh1ChallengeResponse(const uint8_t* challenge, size_t challengeLength, IKwSsh1PrivateKeyFile& file,
                                  Ssh1ChallengeResponse& io);

}  // namespace qvn
