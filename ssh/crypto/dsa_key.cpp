/*
 * Builds DSA keys from parsed components, checks a private key for consistency, and signs or
 * verifies with r and s stored as two 20-byte halves. Numbers start out in owning pointers and
 * pass to the library's record once a set0 call has succeeded.
 */
#include "ssh/crypto/dsa_key.h"

#include <cstring>

#include <openssl/sha.h>

namespace qvn {

DsaPtr CreateDsaPublicKey(const KeyComponent& p, const KeyComponent& q, const KeyComponent& g,
                          const KeyComponent& y) {
  DsaPtr key(DSA_new());
  BignumPtr bp = ComponentToBignum(p), bq = ComponentToBignum(q), bg = ComponentToBignum(g);
  BignumPtr by = ComponentToBignum(y);
  if (!key || !bp || !bq || !bg || !by) return nullptr;
  // The record takes ownership only when the call succeeds. Releasing the pointers before that
  // would leak them on failure, and not releasing them afterwards would free them twice.
  if (!DSA_set0_pqg(key.get(), bp.get(), bq.get(), bg.get())) return nullptr;
  bp.release(), bq.release(), bg.release();
  if (!DSA_set0_key(key.get(), by.get(), nullptr)) return nullptr;
  by.release();
  return key;
}

DsaPtr CreateDsaPrivateKey(const KeyComponent (&c)[kDsaComponentCount]) {
  for (const KeyComponent& component : c) {
    // The form in which a length alone stands for a small number is refused here, although
    // CreateDsaPublicKey accepts it.
    if (!component.HasBytes()) return nullptr;
  }
  DsaPtr key = CreateDsaPublicKey(c[kDsaP], c[kDsaQ], c[kDsaG], c[kDsaY]);
  BignumPtr x = ComponentToBignum(c[kDsaX]);
  if (!key || !x) return nullptr;
  // Set before x is handed over, so that the library picks its constant-time exponentiation for
  // the secret exponent.
  BN_set_flags(x.get(), BN_FLG_CONSTTIME);
  // A null public part is allowed because y is already in the record, and it leaves that y in
  // place.
  if (!DSA_set0_key(key.get(), nullptr, x.get())) return nullptr;
  x.release();
  return key;
}

bool IsDsaPrivateKeyValid(const DSA* key) {
  if (!key) return false;
  const BIGNUM *p, *q, *g, *y, *x;
  DSA_get0_pqg(key, &p, &q, &g);
  DSA_get0_key(key, &y, &x);
  if (!p || !q || !g || !y || !x) return false;
  if (!BN_is_odd(p) || BN_cmp(g, BN_value_one()) <= 0 || BN_cmp(g, p) >= 0) return false;
  if (BN_is_zero(x) || BN_is_negative(x) || BN_cmp(x, q) >= 0) return false;
  BnCtxPtr ctx(BN_CTX_new());
  BignumPtr computed(BN_new());
  if (!ctx || !computed) return false;
  // With p = 23, q = 11, g = 4 and x = 3, 4^3 = 64 leaves 18 modulo 23, so the key passes only if
  // y is 18.
  if (!BN_mod_exp(computed.get(), g, x, p, ctx.get())) return false;
  return BN_cmp(computed.get(), y) == 0;
}

bool DsaSignSha1(const uint8_t (&digest)[20], uint8_t (&signature)[kDsaSignatureLength], DSA* key) {
  // A null key or a failed signing leaves the blob all zero.
  std::memset(signature, 0, sizeof(signature));
  if (!key) return false;
  DsaSigPtr sig(DSA_do_sign(digest, 20, key));
  if (!sig) return false;
  // Both numbers are borrowed from sig and are freed with it.
  const BIGNUM *r, *s;
  DSA_SIG_get0(sig.get(), &r, &s);
  // BN_bn2binpad right-aligns and fails when the number needs more room.
  return BN_bn2binpad(r, signature, 20) == 20 && BN_bn2binpad(s, signature + 20, 20) == 20;
}

bool DsaVerifySha1(const DSA* key, const uint8_t* signature, size_t signatureLength, const uint8_t* data,
                   size_t dataLength) {
  if (!key || !signature || signatureLength != kDsaSignatureLength || (!data && dataLength)) return false;
  uint8_t digest[20];
  // Null data is accepted for a length of zero, and the empty literal gives SHA1 a valid pointer
  // in that case.
  SHA1(data ? data : reinterpret_cast<const uint8_t*>(""), dataLength, digest);
  DsaSigPtr sig(DSA_SIG_new());
  BignumPtr r(BN_bin2bn(signature, 20, nullptr));
  BignumPtr s(BN_bin2bn(signature + 20, 20, nullptr));
  if (!sig || !r || !s || !DSA_SIG_set0(sig.get(), r.get(), s.get())) return false;
  r.release(), s.release();
  // The library returns -1 on error, so anything but 1 counts as a refusal.
  return DSA_do_verify(digest, sizeof(digest), sig.get(), const_cast<DSA*>(key)) == 1;
}

}  // namespace qvn
