/*
 * Supplies the built-in groups, judges groups and public values that come from the peer, and
 * creates private exponents sized to the prime. The range check for public values also serves for
 * the generator of an offered group.
 */
#include "ssh/kex/dh_group.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include <openssl/rand.h>

#include "platform/secure_wipe.h"

namespace qvn {

namespace {

bool MakeGroup(IKwDhGroup& out, BIGNUM* (*prime)(BIGNUM*)) {
  // Given null, the library function allocates a new number, which the handle then owns.
  out.p.reset(prime(nullptr));
  out.g.reset(BN_new());
  return out.p && out.g && BN_set_word(out.g.get(), 2);
}

}  // namespace

bool CreateDhGroup1Params(IKwDhGroup& out) { return MakeGroup(out, BN_get_rfc2409_prime_1024); }

bool CreateDhGroup14Params(IKwDhGroup& out) { return MakeGroup(out, BN_get_rfc3526_prime_2048); }

bool IsAcceptableExchangeGroup(const BIGNUM* p, const BIGNUM* g) {
  if (!p || !g || BN_is_negative(p) || !BN_is_odd(p)) return false;
  int bits = BN_num_bits(p);
  if (bits < kMinGroupExchangeBits || bits > kMaxGroupExchangeBits) return false;
  return IsValidDhPublicValue(g, p);
}

bool IsValidDhPublicValue(const BIGNUM* value, const BIGNUM* p) {
  if (!value || !p || BN_is_negative(value)) return false;
  // value > 1 and value + 1 < p.
  if (BN_cmp(value, BN_value_one()) <= 0) return false;
  // The sum is made on a copy, as the caller's value is const. With p = 23, 21 passes because 22 <
  // 23, while 22 is refused because 23 is not below 23.
  BignumPtr next(BN_dup(value));
  return next && BN_add_word(next.get(), 1) && BN_cmp(next.get(), p) < 0;
}

int DhSecurityStrengthBits(int primeBits) {
  // Sizes between two steps take the lower strength: 1536 bits gives 80 and so a 160-bit exponent,
  // 4096 gives 128 and 256.
  if (primeBits >= 15360) return 256;
  if (primeBits >= 7680) return 192;
  if (primeBits >= 3072) return 128;
  if (primeBits >= 2048) return 112;
  return 80;
}

int DhPrivateExponentBits(int primeBits) { return 2 * DhSecurityStrengthBits(primeBits); }

bool GenerateDhPrivateExponent(const BIGNUM* p, BIGNUM* x) {
  if (!p || !x) return false;
  int bits = DhPrivateExponentBits(BN_num_bits(p));
  // Extra input for the generator; it adds no entropy of its own.
  int64_t now = std::chrono::system_clock::now().time_since_epoch().count();
  RAND_add(&now, sizeof(now), 0.0);
  // Rounded up to whole bytes: 224 bits take 28.
  std::vector<uint8_t> bytes(size_t(bits + 7) / 8);
  bool ok = RAND_priv_bytes(bytes.data(), int(bytes.size())) == 1;
  if (ok) {
    // Exactly `bits` bits: clear what lies above, set the top and lowest.
    int spare = int(bytes.size()) * 8 - bits;
    // At 160 bits there are 20 bytes and no spare bits, so the masks are 0xFF and 0x80. A size of
    // 161 would give 21 bytes, 7 spare bits and masks of 0x01.
    bytes[0] &= static_cast<uint8_t>(0xFF >> spare);
    bytes[0] |= static_cast<uint8_t>(0x80 >> spare);
    bytes.back() |= 1;
    ok = BN_bin2bn(bytes.data(), int(bytes.size()), x) != nullptr;
  }
  SecureWipe(bytes.data(), bytes.size());
  return ok;
}

}  // namespace qvn
