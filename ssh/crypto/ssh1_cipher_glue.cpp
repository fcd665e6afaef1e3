// The SSH1 cipher records: "3des" (three DES-CBC passes, each with its own IV
// chained across calls), "blowfish" (Blowfish-CBC over little-endian 32-bit
// words) and "des". SSH1 starts every IV at zero.

#include <openssl/blowfish.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/objects.h>

#include <climits>
#include <cstring>

#include "ssh/crypto/cipher_glue.h"
#include "ssh/crypto/cipher_glue_internal.h"
#include "ssh/crypto/crypto_engine.h"

namespace qvn {

namespace {

// Reads the context's private data as State. Each descriptor below passes the size of its own
// state type, so its init and cipher functions must use that same type here.
template <class State>
State* StateOf(EVP_CIPHER_CTX* ctx) {
  return static_cast<State*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
}

// Slot i of ks and iv belongs to pass i in running order, not to key i, so the cipher function
// need not reorder anything when deciphering.
struct Ssh1TripleDesState {
  DES_key_schedule ks[3];
  DES_cblock iv[3];
  int enc;
};

int Ssh1TripleDesInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int enc) {
  auto* st = StateOf<Ssh1TripleDesState>(ctx);
  if (!st) return 0;
  st->enc = enc;
  // Without a key only the direction is recorded; the schedules and the running IVs stay as they
  // are.
  if (!key) return 1;
  int n = EVP_CIPHER_CTX_get_key_length(ctx);
  if (n < 16) return 0;
  DES_cblock k[3];
  std::memcpy(k[0], key, 8);
  std::memcpy(k[1], key + 8, 8);
  // A key shorter than 24 bytes reuses its first 8 bytes for the third pass, giving two-key triple
  // DES.
  std::memcpy(k[2], n >= 24 ? key + 16 : key, 8);
  // Deciphering runs the passes in reverse, so the outer keys change places.
  int first = enc ? 0 : 2, last = enc ? 2 : 0;
  DES_set_key_unchecked(&k[first], &st->ks[0]);
  DES_set_key_unchecked(&k[1], &st->ks[1]);
  DES_set_key_unchecked(&k[last], &st->ks[2]);
  std::memset(k, 0, sizeof(k));
  // The IV argument is ignored: each keyed call restarts all three chains at zero.
  std::memset(st->iv, 0, sizeof(st->iv));
  return 1;
}

// Enciphering runs encrypt, decrypt, encrypt with keys 1, 2, 3; deciphering runs decrypt, encrypt,
// decrypt with keys 3, 2, 1. Each pass chains over the whole buffer before the next begins, so
// this differs from standard triple-DES CBC, which has one chain around all three. The second and
// third passes work in place on out.
int Ssh1TripleDesCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<Ssh1TripleDesState>(ctx);
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  long len = static_cast<long>(n);
  int dir = st->enc ? DES_ENCRYPT : DES_DECRYPT;
  int opposite = st->enc ? DES_DECRYPT : DES_ENCRYPT;
  DES_ncbc_encrypt(in, out, len, &st->ks[0], &st->iv[0], dir);
  DES_ncbc_encrypt(out, out, len, &st->ks[1], &st->iv[1], opposite);
  DES_ncbc_encrypt(out, out, len, &st->ks[2], &st->iv[2], dir);
  return 1;
}

struct Ssh1BlowfishState {
  BF_KEY key;
  unsigned char iv[8];
  int enc;
};

int Ssh1BlowfishInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc) {
  auto* st = StateOf<Ssh1BlowfishState>(ctx);
  if (!st) return 0;
  // The length comes from the context because this cipher accepts other key sizes than its default
  // of 32. Key and IV are set independently, so a null for either keeps its earlier value.
  if (key) BF_set_key(&st->key, EVP_CIPHER_CTX_get_key_length(ctx), key);
  if (iv) std::memcpy(st->iv, iv, 8);
  st->enc = enc;
  return 1;
}

// Reverses the bytes of each 4-byte word: 01 02 03 04 becomes 04 03 02 01. Going through w lets in
// and out be the same buffer, as the second swap needs.
void SwapWords(unsigned char* out, const unsigned char* in, size_t n) {
  for (size_t i = 0; i < n; i += 4) {
    unsigned char w[4] = {};
    size_t take = n - i < 4 ? n - i : 4;
    std::memcpy(w, in + i, take);
    unsigned char r[4] = {w[3], w[2], w[1], w[0]};
    std::memcpy(out + i, r, take);
  }
}

int Ssh1BlowfishCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<Ssh1BlowfishState>(ctx);
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  // The library reads Blowfish words as big-endian, so the bytes are swapped before the cipher and
  // back afterwards; leaving out either swap would break interoperability with the peer.
  SwapWords(out, in, n);
  BF_cbc_encrypt(out, out, static_cast<long>(n), &st->key, st->iv, st->enc ? BF_ENCRYPT : BF_DECRYPT);
  SwapWords(out, out, n);
  return 1;
}

struct Ssh1DesState {
  DES_key_schedule ks;
  DES_cblock iv;
  int enc;
};

int Ssh1DesInit(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char* iv, int enc) {
  auto* st = StateOf<Ssh1DesState>(ctx);
  if (!st) return 0;
  if (key) {
    DES_cblock k;
    std::memcpy(k, key, 8);
    // The unchecked form accepts a key whatever its parity bits and even if it is a known weak
    // key, so keying does not fail on those grounds.
    DES_set_key_unchecked(&k, &st->ks);
    std::memset(k, 0, sizeof(k));
  }
  if (iv) std::memcpy(st->iv, iv, 8);
  st->enc = enc;
  return 1;
}

int Ssh1DesCipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t n) {
  auto* st = StateOf<Ssh1DesState>(ctx);
  if (!st || n % 8 != 0 || n > LONG_MAX) return 0;
  // DES_ncbc_encrypt writes the last cipher block back to the IV, which carries the chain into the
  // next call; DES_cbc_encrypt would not.
  DES_ncbc_encrypt(in, out, static_cast<long>(n), &st->ks, &st->iv, st->enc ? DES_ENCRYPT : DES_DECRYPT);
  return 1;
}

int Ssh1DesRandomKey(EVP_CIPHER_CTX*, int type, int, void* ptr) {
  // -1 tells the library that a control request is not supported, while 0 below reports a failed
  // one.
  if (type != EVP_CTRL_RAND_KEY || !ptr) return -1;
  auto* key = static_cast<DES_cblock*>(ptr);
  if (GenerateRandomBytes(8, *key) != 8) return 0;
  // Parity uses the lowest bit of each byte: 03 has two bits set and becomes 02.
  DES_set_odd_parity(key);
  return 1;
}

}  // namespace

EVP_CIPHER* FillSsh1TripleDesDescriptor() {
  // 24 is the default key length; the variable-length flag lets a caller choose 16 instead, which
  // the init function also accepts.
  return MakeGlueDescriptor(NID_undef, 8, 24, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH,
                            Ssh1TripleDesInit, Ssh1TripleDesCipher, nullptr, sizeof(Ssh1TripleDesState));
}

EVP_CIPHER* FillSsh1BlowfishDescriptor() {
  return MakeGlueDescriptor(NID_undef, 8, 32, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_VARIABLE_LENGTH,
                            Ssh1BlowfishInit, Ssh1BlowfishCipher, nullptr, sizeof(Ssh1BlowfishState));
}

EVP_CIPHER* FillSsh1DesDescriptor() {
  // The random-key flag routes EVP_CIPHER_CTX_rand_key to Ssh1DesRandomKey, so generated keys get
  // correct parity. Without the variable-length flag the key stays at the 8 bytes Ssh1DesInit
  // copies.
  return MakeGlueDescriptor(NID_des_cbc, 8, 8, 8, EVP_CIPH_CBC_MODE | EVP_CIPH_RAND_KEY, Ssh1DesInit,
                            Ssh1DesCipher, Ssh1DesRandomKey, sizeof(Ssh1DesState));
}

}  // namespace qvn
