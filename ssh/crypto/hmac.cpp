/*
 * Computes HMACs in two ways behind one interface. The built-in form works the key into two digest
 * states once and finishes copies of them for a message; the provider form keeps a keyed MAC
 * context and restarts it. InitHmacSha1 tries the provider in the SHA-1 slot and falls back to the
 * built-in form, while InitBuiltInHmac bypasses the table. Compute on the provider form changes
 * the shared context, so one object serves one message at a time.
 */
#include "ssh/crypto/hmac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/params.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

constexpr size_t kBlock = 64;  // all three digests

// The digest functions are fixed at compile time. kSize must equal what Final writes, because the
// intermediate digest buffer is sized by it.
template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t),
          int (*Final)(unsigned char*, Ctx*), size_t kSize>
class BuiltInHmac final : public IKwHmac {
 public:
  BuiltInHmac(const uint8_t* key, size_t n) {
    uint8_t block[kBlock] = {};
    // A key longer than a block is replaced by its digest: 100 bytes become 20 for SHA-1, followed
    // by 44 zero bytes. A key of exactly 64 bytes is copied as it is.
    if (n > kBlock) {
      Ctx c;
      Init(&c);
      Update(&c, key, n);
      Final(block, &c);
      SecureWipe(&c, sizeof(c));
    } else if (n > 0) {
      std::memcpy(block, key, n);
    }
    uint8_t pad[kBlock];
    // A key byte of 0x0b becomes 0x3d in the inner pad and 0x57 in the outer one.
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x36;
    Init(&inner_);
    Update(&inner_, pad, kBlock);
    for (size_t i = 0; i < kBlock; ++i) pad[i] = block[i] ^ 0x5c;
    Init(&outer_);
    Update(&outer_, pad, kBlock);
    SecureWipe(pad, sizeof(pad));
    SecureWipe(block, sizeof(block));
  }
  ~BuiltInHmac() override {
    // These states are enough to compute valid MACs without the key, so they are wiped like the
    // key itself.
    SecureWipe(&inner_, sizeof(inner_));
    SecureWipe(&outer_, sizeof(outer_));
  }

  size_t Size() const override { return kSize; }

  bool Compute(const uint8_t* a, size_t an, const uint8_t* b, size_t bn, uint8_t* out) override {
    // The keyed states are copied and stay unchanged, so messages are independent of one another.
    Ctx c = inner_;
    uint8_t md[kSize];
    if (an) Update(&c, a, an);
    if (bn) Update(&c, b, bn);
    Final(md, &c);
    c = outer_;
    Update(&c, md, kSize);
    // Both input pieces have been consumed by now, so out may overlap them.
    Final(out, &c);
    SecureWipe(&c, sizeof(c));
    SecureWipe(md, sizeof(md));
    return true;
  }

 private:
  Ctx inner_;
  Ctx outer_;
};

using Sha1Hmac = BuiltInHmac<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final, 20>;
using Md5Hmac = BuiltInHmac<MD5_CTX, MD5_Init, MD5_Update, MD5_Final, 16>;
using Ripemd160Hmac = BuiltInHmac<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final, 20>;

class ProviderSha1Hmac final : public IKwHmac {
 public:
  // This runs before provider_ is destroyed, so the library context is still loaded when the MAC
  // context is freed.
  ~ProviderSha1Hmac() override { EVP_MAC_CTX_free(ctx_); }  // wipes the key state

  // Meant to be called once on a new object. After false the object cannot compute, and
  // InitHmacSha1 discards it.
  bool Init(IKwCryptoProviderRef provider, const uint8_t* key, size_t n) {
    provider_ = std::move(provider);
    EVP_MAC* mac = EVP_MAC_fetch(provider_->libctx(), "HMAC", nullptr);
    if (!mac) return false;
    ctx_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    if (!ctx_) return false;
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    // A null key tells EVP_MAC_init to keep the current key, so an empty key needs a real pointer
    // with length 0.
    static const uint8_t kNoKey[1] = {0};
    return EVP_MAC_init(ctx_, n ? key : kNoKey, n, params) == 1;
  }

  size_t Size() const override { return 20; }
  bool OnProvider() const override { return true; }

  bool Compute(const uint8_t* a, size_t an, const uint8_t* b, size_t bn, uint8_t* out) override {
    size_t produced = 0;
    // A null key and null parameters restart the MAC under the key given in Init.
    return EVP_MAC_init(ctx_, nullptr, 0, nullptr) == 1 && (!an || EVP_MAC_update(ctx_, a, an) == 1) &&
           (!bn || EVP_MAC_update(ctx_, b, bn) == 1) && EVP_MAC_final(ctx_, out, &produced, 20) == 1 &&
           produced == 20;
  }

 private:
  IKwCryptoProviderRef provider_;
  EVP_MAC_CTX* ctx_ = nullptr;
};

}  // namespace

// Allocation does not throw, so callers get null when memory runs out as well as for a value
// outside the enumeration.
std::unique_ptr<IKwHmac> InitBuiltInHmac(HmacDigest digest, const uint8_t* key, size_t n) {
  switch (digest) {
    case HmacDigest::kSha1: return std::unique_ptr<IKwHmac>(new (std::nothrow) Sha1Hmac(key, n));
    case HmacDigest::kMd5: return std::unique_ptr<IKwHmac>(new (std::nothrow) Md5Hmac(key, n));
    case HmacDigest::kRipemd160: return std::unique_ptr<IKwHmac>(new (std::nothrow) Ripemd160Hmac(key, n));
  }
  return nullptr;
}

std::unique_ptr<IKwHmac> InitHmacSha1(const uint8_t* key, size_t n) {
  if (IKwCryptoProviderRef sha1 = IKwCryptoEngine::Get(IKwCryptoEngine::kSha1)) {
    auto hmac = std::unique_ptr<ProviderSha1Hmac>(new (std::nothrow) ProviderSha1Hmac);
    // A provider that cannot key this HMAC stays in its slot, and the next call tries it again.
    if (hmac && hmac->Init(std::move(sha1), key, n)) return hmac;
  }
  return InitBuiltInHmac(HmacDigest::kSha1, key, n);
}

}  // namespace qvn
