#pragma once
// Owning handles for the crypto library's key records and big numbers, so a
// half-built key is freed on every early return. Big numbers are cleared
// before they are freed: they may be private exponents or primes.

#include <memory>

#include <openssl/bn.h>
#include <openssl/dsa.h>
#include <openssl/rsa.h>

namespace qvn {

struct OpenSslFree {
  void operator()(RSA* p) const { RSA_free(p); }
  void operator()(DSA* p) const { DSA_free(p); }
  void operator()(DSA_SIG* p) const { DSA_SIG_free(p); }
  void operator()(BIGNUM* p) const { BN_clear_free(p); }
  void operator()(BN_CTX* p) const { BN_CTX_free(p); }
};

using RsaPtr = std::unique_ptr<RSA, OpenSslFree>;
using DsaPtr = std::unique_ptr<DSA, OpenSslFree>;
using DsaSigPtr = std::unique_ptr<DSA_SIG, OpenSslFree>;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSslFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, OpenSslFree>;

}  // namespace qvn
