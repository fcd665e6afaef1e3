/*
 * Builds RSA keys from separate numbers and runs PKCS #1 operations with them. Key building
 * collects each number in an owning handle, hands them to the RSA record group by group, and
 * returns nothing if a step fails. Encryption and decryption share one bounded helper, while
 * signing and verifying assemble the SHA-1 DigestInfo themselves from the same prefix. Building
 * does not check that the numbers fit together; IsRsaPrivateKeyValid is the separate step for
 * that.
 */
#include "ssh/crypto/rsa_key.h"

#include <cstring>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "platform/secure_wipe.h"

namespace qvn {
namespace {

// The number for one slot: from the component's bytes, else a copy of what
// the key has, else the component's small number.
BignumPtr PickNumber(const KeyComponent& component, const BIGNUM* current) {
  if (!component.HasBytes() && current) return BignumPtr(BN_dup(current));
  return ComponentToBignum(component);
}

// d mod (prime - 1).
BignumPtr CrtExponent(const BIGNUM* d, const BIGNUM* prime, BN_CTX* ctx) {
  // Worked on a copy because the prime itself goes into the key later. With d = 17 and prime = 5
  // the result is 17 mod 4 = 1.
  BignumPtr primeMinusOne(BN_dup(prime));
  BignumPtr result(BN_new());
  if (!primeMinusOne || !result) return nullptr;
  BN_set_flags(result.get(), BN_FLG_CONSTTIME);
  // A prime of 1 would give a zero divisor and a prime of 0 a negative one; both are refused
  // before the division.
  if (!BN_sub_word(primeMinusOne.get(), 1) || BN_is_zero(primeMinusOne.get()) || BN_is_negative(primeMinusOne.get()))
    return nullptr;
  if (!BN_mod(result.get(), d, primeMinusOne.get(), ctx)) return nullptr;
  return result;
}

// One RSA operation with PKCS #1 padding, from at most the key's size of
// input into `out` (the key's size).
using RsaOperation = int (*)(int, const unsigned char*, unsigned char*, RSA*, int);
bool RunPkcs1Operation(RsaOperation operation, RSA* key, const uint8_t* data, size_t length, IKwMemBlock& out,
                       int32_t& outLength) {
  outLength = 0;
  if (!key || !data) return false;
  int size = RSA_size(key);
  // The length is bounded by the modulus size before it is narrowed to int. Padding tightens the
  // limit further inside the operation: a 256-byte key encrypts at most 245 bytes, since 11 go to
  // padding.
  if (size <= 0 || length > static_cast<size_t>(size) || !out.Resize(0, size)) return false;
  int n = operation(static_cast<int>(length), data, out.data, key, RSA_PKCS1_PADDING);
  // A decryption that recovers an empty message yields 0 and so counts as a failure too.
  if (n <= 0) return false;
  outLength = n;
  return true;
}

}  // namespace

RsaPtr CreateRsaPublicKey(const KeyComponent& n, const KeyComponent& e) {
  RsaPtr key(RSA_new());
  BignumPtr bn = ComponentToBignum(n);
  BignumPtr be = ComponentToBignum(e);
  if (!key || !bn || !be) return nullptr;
  if (!RSA_set0_key(key.get(), bn.get(), be.get(), nullptr)) return nullptr;
  // The key owns both numbers only after set0_key succeeds. Releasing them earlier would leak them
  // on failure; not releasing them would free them twice.
  bn.release();
  be.release();
  return key;
}

RsaPtr BuildRsaPrivateKey(const RSA* existing, const KeyComponent (&c)[kRsaComponentCount]) {
  // These are borrowed from the existing key and stay null without one; PickNumber copies them, so
  // the new key shares nothing with the old.
  const BIGNUM *n0 = nullptr, *e0 = nullptr, *d0 = nullptr, *p0 = nullptr, *q0 = nullptr, *iqmp0 = nullptr;
  if (existing) {
    RSA_get0_key(existing, &n0, &e0, &d0);
    RSA_get0_factors(existing, &p0, &q0);
    RSA_get0_crt_params(existing, nullptr, nullptr, &iqmp0);
  }
  BignumPtr n = PickNumber(c[kRsaN], n0), e = PickNumber(c[kRsaE], e0), d = PickNumber(c[kRsaD], d0);
  BignumPtr p = PickNumber(c[kRsaP], p0), q = PickNumber(c[kRsaQ], q0), iqmp = PickNumber(c[kRsaIqmp], iqmp0);
  // iqmp is picked like the others, not derived from p and q, so new factors need their matching
  // iqmp supplied with them.
  if (!n || !e || !d || !p || !q || !iqmp) return nullptr;

  BignumPtr dmp1, dmq1;
  // One exponent alone is not enough: if either lacks bytes, both are recomputed from the d, p and
  // q chosen above.
  if (c[kRsaDmp1].HasBytes() && c[kRsaDmq1].HasBytes()) {
    dmp1 = ComponentToBignum(c[kRsaDmp1]);
    dmq1 = ComponentToBignum(c[kRsaDmq1]);
  } else {
    BnCtxPtr ctx(BN_CTX_new());
    if (!ctx) return nullptr;
    dmp1 = CrtExponent(d.get(), p.get(), ctx.get());
    dmq1 = CrtExponent(d.get(), q.get(), ctx.get());
  }
  if (!dmp1 || !dmq1) return nullptr;

  RsaPtr key(RSA_new());
  if (!key) return nullptr;
  // Each set0 call takes the numbers it accepts; release them only then.
  if (!RSA_set0_key(key.get(), n.get(), e.get(), d.get())) return nullptr;
  n.release(), e.release(), d.release();
  if (!RSA_set0_factors(key.get(), p.get(), q.get())) return nullptr;
  p.release(), q.release();
  if (!RSA_set0_crt_params(key.get(), dmp1.get(), dmq1.get(), iqmp.get())) return nullptr;
  dmp1.release(), dmq1.release(), iqmp.release();
  return key;
}

bool IsRsaPrivateKeyValid(const RSA* key) {
  // RSA_check_key gives 0 for a bad key and -1 for an error during the check; comparing with 1
  // rejects both.
  return key && RSA_check_key(key) == 1;
}

bool RsaPublicEncrypt(RSA* key, const uint8_t* data, size_t length, IKwMemBlock& out, int32_t& outLength) {
  return RunPkcs1Operation(RSA_public_encrypt, key, data, length, out, outLength);
}

bool RsaPrivateDecrypt(RSA* key, const uint8_t* data, size_t length, IKwMemBlock& out, int32_t& outLength) {
  return RunPkcs1Operation(RSA_private_decrypt, key, data, length, out, outLength);
}

bool RsaSignSha1(const uint8_t (&digest)[20], uint8_t* signature, size_t capacity, int32_t& outLength, RSA* key) {
  outLength = 0;
  if (!key || !signature) return false;
  int size = RSA_size(key);
  // The 35-byte DigestInfo plus 11 bytes of padding needs a modulus of at least 46 bytes. Capacity
  // is checked against the full modulus because the operation writes that many bytes however short
  // its input is.
  if (size - 11 < static_cast<int>(kSha1DigestInfoLength) || capacity < static_cast<size_t>(size)) return false;
  uint8_t info[kSha1DigestInfoLength];
  std::memcpy(info, kSha1DigestInfoPrefix, sizeof(kSha1DigestInfoPrefix));
  std::memcpy(info + sizeof(kSha1DigestInfoPrefix), digest, 20);
  // The input is already the complete DigestInfo, 15 prefix bytes and 20 digest bytes; this call
  // adds only the block type 1 padding and applies the private key.
  int n = RSA_private_encrypt(static_cast<int>(sizeof(info)), info, signature, key, RSA_PKCS1_PADDING);
  SecureWipe(info, sizeof(info));
  if (n <= 0) return false;
  outLength = n;
  return true;
}

bool RsaVerifySha1(const RSA* key, const uint8_t* data, size_t dataLength, const uint8_t* signature,
                   size_t signatureLength) {
  if (!key || !signature || (!data && dataLength)) return false;
  const size_t size = static_cast<size_t>(RSA_size(key));
  if (signatureLength == 0 || signatureLength > size) return false;
  // The padding needs 00 01, 8 bytes of FF and 00 before the DigestInfo.
  if (size < kSha1DigestInfoLength + 11) return false;

  std::vector<uint8_t> padded(size, 0);
  // Right-aligned over zeros: a 255-byte signature under a 256-byte modulus is copied to offset 1.
  std::memcpy(padded.data() + (size - signatureLength), signature, signatureLength);
  std::vector<uint8_t> decoded(size);
  int n = RSA_public_decrypt(static_cast<int>(size), padded.data(), decoded.data(), const_cast<RSA*>(key),
                             RSA_NO_PADDING);
  // Without padding removal the library returns the whole block, so any other length means the
  // operation failed.
  if (n != static_cast<int>(size)) return false;

  std::vector<uint8_t> expected(size, 0xFF);
  expected[0] = 0x00;
  expected[1] = 0x01;
  // For a 256-byte modulus the DigestInfo starts at 221, the 00 separator sits at 220, FF fills 2
  // to 219, and the digest itself starts at 236.
  size_t info = size - kSha1DigestInfoLength;
  expected[info - 1] = 0x00;
  std::memcpy(expected.data() + info, kSha1DigestInfoPrefix, sizeof(kSha1DigestInfoPrefix));
  SHA1(data ? data : reinterpret_cast<const uint8_t*>(""), dataLength,
       expected.data() + info + sizeof(kSha1DigestInfoPrefix));
  // Comparing the entire rebuilt block, instead of parsing the decoded one, rejects extra bytes,
  // shortened padding and a different hash identifier alike.
  return CRYPTO_memcmp(decoded.data(), expected.data(), size) == 0;
}

}  // namespace qvn
