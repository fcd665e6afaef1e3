// 3DES-CBC, Blowfish-CBC, CAST-128-CBC and RC4 records of the cipher glue, on
// the library's own implementations of these ciphers (no provider needed).
// The key schedule and the chaining IV live in the context's cipher data,
// which the library wipes when the context is cleaned.

#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rc4.h>

#include <climits>
#include <cstring>

#include "ssh/crypto/cipher_glue.h"
#include "ssh/crypto/cipher_glue_internal.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

// State must be the type whose size was given to MakeGlueDescriptor for this cipher. The result is
// null when the context has no cipher data, and the callbacks then return 0.
template <class State>
State* StateOf(EVP_CIPHER_CTX* ctx) {
  return static_cast<State*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
}

// One schedule for each 8-byte third of the key, the chaining block carried between calls, and the
// direction of the last initialisation.
struct TripleDesState {
  DES_key_schedule ks[3];
  DES_cblock iv;
  int enc;
};

// Key and IV are independent: a null one leaves the stored value alone, so a call with just an IV
// restarts the chain under the same key.
int TripleDesInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc) {
  auto* st = StateOf<TripleDesState>(ctx);
  if (!st) return 0;
  if (key) {
    for (int i = 0; i < 3; ++i) {
      DES_cblock k;
      std::memcpy(k, key + 8 * i, 8);
      // The 24 key bytes are split at 0, 8 and 16. The unchecked call takes any bytes, with no
      // test of parity or weak keys.
      DES_set_key_unchecked(&k, &st->ks[i]);
    }
  }
  if (iv) std::memcpy(st->iv, iv, 8);
  st->enc = enc;
  return 1;
}

int TripleDesCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<TripleDesState>(ctx);
  // The library routine would process a partial last block as a full one, so 20 bytes are refused
  // while 16 or 0 pass. The upper bound keeps the cast to long from turning negative.
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  // The routine writes the last ciphertext block back to st->iv, so the next call continues the
  // same CBC chain.
  DES_ede3_cbc_encrypt(in, out, static_cast<long>(n), &st->ks[0], &st->ks[1], &st->ks[2], &st->iv,
                       st->enc ? DES_ENCRYPT : DES_DECRYPT);
  return 1;
}

// A random DES key of the context's length with odd parity in every 8 bytes.
int RandomDesKeyControl(EVP_CIPHER_CTX* ctx, int type, int, void* ptr) {
  // Returning -1 marks the control as unsupported, as distinct from 0 for one that failed.
  if (type != EVP_CTRL_RAND_KEY || !ptr) return -1;
  int n = EVP_CIPHER_CTX_get_key_length(ctx);
  auto* key = static_cast<unsigned char*>(ptr);
  if (n <= 0 || GenerateRandomBytes(n, key) != n) return 0;
  // Parity uses the lowest bit of each byte: 0x00 becomes 0x01 and 0x03 becomes 0x02. A 24-byte
  // key takes three rounds.
  for (int i = 0; i + 8 <= n; i += 8) DES_set_odd_parity(reinterpret_cast<DES_cblock*>(key + i));
  return 1;
}

struct BlowfishState {
  BF_KEY key;
  unsigned char iv[8];
  int enc;
};

int BlowfishInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc) {
  auto* st = StateOf<BlowfishState>(ctx);
  if (!st) return 0;
  // The length comes from the context, so a caller wanting another key size must set it before
  // supplying the key.
  if (key) BF_set_key(&st->key, EVP_CIPHER_CTX_get_key_length(ctx), key);
  if (iv) std::memcpy(st->iv, iv, 8);
  st->enc = enc;
  return 1;
}

int BlowfishCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<BlowfishState>(ctx);
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  // As with 3DES, st->iv is updated in place and successive calls form one chain.
  BF_cbc_encrypt(in, out, static_cast<long>(n), &st->key, st->iv, st->enc ? BF_ENCRYPT : BF_DECRYPT);
  return 1;
}

struct CastState {
  CAST_KEY key;
  unsigned char iv[8];
  int enc;
};

int CastInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc) {
  auto* st = StateOf<CastState>(ctx);
  if (!st) return 0;
  // The length affects more than the bytes read: CAST-128 uses 12 rounds for keys of up to 10
  // bytes and 16 rounds for longer ones.
  if (key) CAST_set_key(&st->key, EVP_CIPHER_CTX_get_key_length(ctx), key);
  if (iv) std::memcpy(st->iv, iv, 8);
  st->enc = enc;
  return 1;
}

int CastCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<CastState>(ctx);
  // The same whole-block and long-range limits as in the other CBC callbacks.
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  CAST_cbc_encrypt(in, out, static_cast<long>(n), &st->key, st->iv, st->enc ? CAST_ENCRYPT : CAST_DECRYPT);
  return 1;
}

// IV and direction are ignored because RC4 has no IV and encrypts and decrypts by the same XOR.
// Without a key the stream goes on from where it stood.
int Rc4Init(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
  auto* st = StateOf<RC4_KEY>(ctx);
  if (!st) return 0;
  if (key) RC4_set_key(st, EVP_CIPHER_CTX_get_key_length(ctx), key);
  return 1;
}

int Rc4Cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<RC4_KEY>(ctx);
  if (!st) return 0;
  // This advances the key stream by n bytes, so data must be passed in order. No whole-block rule
  // applies.
  RC4(st, n, in, out);
  return 1;
}


}  // namespace


// Returns a record owned by the caller, or null. The chain of setters stops at the first failure
// and the partly filled record is freed.
EVP_CIPHER* MakeGlueDescriptor(int nid, int block, int keyBytes, int ivBytes, unsigned long flags,
                               GlueInitFn init, GlueCipherFn cipher, GlueCtrlFn ctrl, int stateSize) {
  EVP_CIPHER* d = EVP_CIPHER_meth_new(nid, block, keyBytes);
  if (!d) return nullptr;
  bool ok = EVP_CIPHER_meth_set_iv_length(d, ivBytes) &&
            EVP_CIPHER_meth_set_flags(d, flags | EVP_CIPH_CUSTOM_IV | EVP_CIPH_ALWAYS_CALL_INIT) &&
            EVP_CIPHER_meth_set_init(d, init) && EVP_CIPHER_meth_set_do_cipher(d, cipher) &&
            (!ctrl || EVP_CIPHER_meth_set_ctrl(d, ctrl)) &&
            EVP_CIPHER_meth_set_impl_ctx_size(d, stateSize);
  if (!ok) {
    EVP_CIPHER_meth_free(d);
    return nullptr;
  }
  return d;
}

EVP_CIPHER* FillTripleDesCbcDescriptor() {
  // The random-key flag sends key generation to RandomDesKeyControl; without it the library would
  // fill in raw bytes with no parity. The key length is fixed, as TripleDesInit reads 24 bytes.
  return MakeGlueDescriptor(NID_des_ede3_cbc, 8, 24, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_RAND_KEY,
                            TripleDesInit, TripleDesCipher, RandomDesKeyControl, sizeof(TripleDesState));
}

EVP_CIPHER* FillBlowfishCbcDescriptor() {
  // Sixteen bytes is the default key length, and the variable-length flag lets a context change
  // it.
  return MakeGlueDescriptor(NID_bf_cbc, 8, 16, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH,
                            BlowfishInit, BlowfishCipher, nullptr, sizeof(BlowfishState));
}

EVP_CIPHER* FillCast128CbcDescriptor() {
  return MakeGlueDescriptor(NID_cast5_cbc, 8, 16, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH,
                            CastInit, CastCipher, nullptr, sizeof(CastState));
}

EVP_CIPHER* FillArcfourDescriptor() {
  // The 8-byte IV length is part of the record only, since Rc4Init does not read the IV.
  return MakeGlueDescriptor(NID_rc4, 8, 16, 8, EVP_CIPH_STREAM_CIPHER | EVP_CIPH_VARIABLE_LENGTH,
                            Rc4Init, Rc4Cipher, nullptr, sizeof(RC4_KEY));
}

}  // namespace qvn
