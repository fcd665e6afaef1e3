// AES records of the cipher glue. Both paths hand the work to an AES context
// of the library (the engine's provider, or the built-in default context), so
// the key schedule is made once per key and every packet is one call, with
// the processor's AES instructions where the library has them.
//
// Counter mode is a key stream over the whole direction: a call may end in
// the middle of a block, and the next call goes on with the rest of that
// block's key stream. Every byte is encrypted, including a short tail.

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>
#include <cstring>
#include <new>

#include "platform/secure_wipe.h"
#include "ssh/crypto/cipher_glue.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

struct AesState {
  EVP_CIPHER_CTX* inner;
  // Keeps the engine's provider loaded while the context uses it.
  IKwCryptoProviderRef* provider;
  uint8_t iv[16];
};

AesState* StateOf(EVP_CIPHER_CTX* ctx) {
  return static_cast<AesState*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
}

void ReleaseInner(AesState* st) {
  EVP_CIPHER_CTX_free(st->inner);  // wipes the key schedule
  st->inner = nullptr;
  delete st->provider;
  st->provider = nullptr;
}

const EVP_CIPHER* BuiltInAes(int keyBytes, bool ctr) {
  switch (keyBytes) {
    case 16: return ctr ? EVP_aes_128_ctr() : EVP_aes_128_cbc();
    case 24: return ctr ? EVP_aes_192_ctr() : EVP_aes_192_cbc();
    case 32: return ctr ? EVP_aes_256_ctr() : EVP_aes_256_cbc();
    default: return nullptr;
  }
}

int AesInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc,
            bool onProvider, bool ctr) {
  AesState* st = StateOf(ctx);
  if (!st) return 0;
  if (iv) std::memcpy(st->iv, iv, sizeof(st->iv));
  // Counter mode encrypts the counter in both directions.
  int direction = ctr ? 1 : (enc ? 1 : 0);
  if (key) {
    ReleaseInner(st);
    int keyBytes = EVP_CIPHER_CTX_get_key_length(ctx);
    EVP_CIPHER* fetched = nullptr;
    const EVP_CIPHER* cipher = nullptr;
    if (onProvider) {
      // The slot is read again when the key is set: an AES provider removed
      // since the record was filled makes the key setting fail.
      IKwCryptoProviderRef p = IKwCryptoEngine::Get(IKwCryptoEngine::kAes);
      if (!p) return 0;
      fetched = p->FetchAes(keyBytes, ctr);
      if (!fetched) return 0;
      st->provider = new (std::nothrow) IKwCryptoProviderRef(std::move(p));
      if (!st->provider) {
        EVP_CIPHER_free(fetched);
        return 0;
      }
      cipher = fetched;
    } else {
      cipher = BuiltInAes(keyBytes, ctr);
    }
    st->inner = cipher ? EVP_CIPHER_CTX_new() : nullptr;
    bool ok = st->inner && EVP_CipherInit_ex(st->inner, cipher, nullptr, key, st->iv, direction) == 1 &&
              EVP_CIPHER_CTX_set_padding(st->inner, 0) == 1;
    EVP_CIPHER_free(fetched);
    if (!ok) {
      ReleaseInner(st);
      return 0;
    }
  } else if (iv && st->inner) {
    if (EVP_CipherInit_ex(st->inner, nullptr, nullptr, nullptr, st->iv, direction) != 1) return 0;
  }
  return 1;
}

int AesCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n, bool ctr) {
  AesState* st = StateOf(ctx);
  if (!st || !st->inner || n > INT_MAX) return 0;
  if (!ctr && n % 16 != 0) return 0;
  if (n == 0) return 1;
  int produced = 0;
  if (EVP_CipherUpdate(st->inner, out, &produced, in, static_cast<int>(n)) != 1) return 0;
  return static_cast<size_t>(produced) == n ? 1 : 0;
}

int AesCleanup(EVP_CIPHER_CTX* ctx) {
  if (AesState* st = StateOf(ctx)) {
    ReleaseInner(st);
    SecureWipe(st->iv, sizeof(st->iv));
  }
  return 1;
}

// One pair of callbacks per path and mode; a record tells by its init
// callback (whose bodies differ) which AES it runs on.
int ProviderCbcInit(EVP_CIPHER_CTX* c, const unsigned char* k, const unsigned char* iv, int e) {
  return AesInit(c, k, iv, e, true, false);
}
int ProviderCtrInit(EVP_CIPHER_CTX* c, const unsigned char* k, const unsigned char* iv, int e) {
  return AesInit(c, k, iv, e, true, true);
}
int BuiltInCbcInit(EVP_CIPHER_CTX* c, const unsigned char* k, const unsigned char* iv, int e) {
  return AesInit(c, k, iv, e, false, false);
}
int BuiltInCtrInit(EVP_CIPHER_CTX* c, const unsigned char* k, const unsigned char* iv, int e) {
  return AesInit(c, k, iv, e, false, true);
}
int CbcCipher(EVP_CIPHER_CTX* c, unsigned char* o, const unsigned char* i, size_t n) {
  return AesCipher(c, o, i, n, false);
}
int CtrCipher(EVP_CIPHER_CTX* c, unsigned char* o, const unsigned char* i, size_t n) {
  return AesCipher(c, o, i, n, true);
}

// The provider serves this record when the AES slot is set and a zero key of
// the record's size imports on it now.
bool ProviderOffers(int keyBytes) {
  IKwCryptoProviderRef p = IKwCryptoEngine::Get(IKwCryptoEngine::kAes);
  if (!p) return false;
  EVP_CIPHER_CTX* test = IKwCryptoEngine::ImportAesKey(p, keyBytes, nullptr);
  EVP_CIPHER_CTX_free(test);
  return test != nullptr;
}

EVP_CIPHER* FillAes(int keyBytes, bool ctr) {
  int nid = NID_undef;
  if (!ctr) nid = keyBytes == 16 ? NID_aes_128_cbc : keyBytes == 24 ? NID_aes_192_cbc : NID_aes_256_cbc;
  EVP_CIPHER* d = EVP_CIPHER_meth_new(nid, 16, keyBytes);
  if (!d) return nullptr;
  bool onProvider = ProviderOffers(keyBytes);
  unsigned long flags = EVP_CIPH_CBC_MODE | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT;
  if (ctr) flags |= EVP_CIPH_VARIABLE_LENGTH;
  auto init = ctr ? (onProvider ? ProviderCtrInit : BuiltInCtrInit)
                  : (onProvider ? ProviderCbcInit : BuiltInCbcInit);
  auto cipher = ctr ? CtrCipher : CbcCipher;
  if (!EVP_CIPHER_meth_set_iv_length(d, 16) || !EVP_CIPHER_meth_set_flags(d, flags) ||
      !EVP_CIPHER_meth_set_init(d, init) || !EVP_CIPHER_meth_set_do_cipher(d, cipher) ||
      !EVP_CIPHER_meth_set_cleanup(d, AesCleanup) ||
      !EVP_CIPHER_meth_set_impl_ctx_size(d, sizeof(AesState))) {
    EVP_CIPHER_meth_free(d);
    return nullptr;
  }
  return d;
}

}  // namespace

EVP_CIPHER* FillAes128CbcDescriptor() { return FillAes(16, false); }
EVP_CIPHER* FillAes192CbcDescriptor() { return FillAes(24, false); }
EVP_CIPHER* FillAes256CbcDescriptor() { return FillAes(32, false); }
EVP_CIPHER* FillAes128CtrDescriptor() { return FillAes(16, true); }
EVP_CIPHER* FillAes192CtrDescriptor() { return FillAes(24, true); }
EVP_CIPHER* FillAes256CtrDescriptor() { return FillAes(32, true); }

bool IsProviderAesDescriptor(const EVP_CIPHER* d) {
  if (!d) return false;
  auto init = EVP_CIPHER_meth_get_init(d);
  return init == ProviderCbcInit || init == ProviderCtrInit;
}

bool IsAesCtrDescriptor(const EVP_CIPHER* d) {
  if (!d) return false;
  auto init = EVP_CIPHER_meth_get_init(d);
  return init == ProviderCtrInit || init == BuiltInCtrInit;
}

}  // namespace qvn
