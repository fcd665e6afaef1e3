#pragma once
// Big numbers for the Diffie-Hellman tests: from hex text, and a number
// shifted by a small amount (p - 1, p + 1 and the like).

#include <openssl/bn.h>

#include "ssh/crypto/openssl_handles.h"

namespace qvn::test {

inline BignumPtr BignumFromHex(const char* hex) {
  BIGNUM* n = nullptr;
  BN_hex2bn(&n, hex);
  return BignumPtr(n);
}

inline BignumPtr BignumPlus(const BIGNUM* a, long delta) {
  BignumPtr r(BN_dup(a));
  if (delta >= 0)
    BN_add_word(r.get(), static_cast<BN_ULONG>(delta));
  else
    BN_sub_word(r.get(), static_cast<BN_ULONG>(-delta));
  return r;
}

}  // namespace qvn::test
