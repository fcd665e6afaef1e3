#include "ssh/keys/key_file_cipher.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/md5.h>

#include "platform/secure_wipe.h"
#include "ssh/crypto/cipher_glue.h"

namespace qvn {
namespace {

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

bool DecryptCbc(EVP_CIPHER* record, int keyLength, const uint8_t* key, const uint8_t* iv, uint8_t* out,
                const uint8_t* in, size_t length) {
  IKwCipherDescriptor descriptor(record);
  if (!descriptor || length > INT_MAX) return false;
  int block = EVP_CIPHER_get_block_size(descriptor.get());
  if (block <= 0 || length % static_cast<size_t>(block) != 0) return false;
  bool ok;
  {
    // The context goes before the record it was keyed with.
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
    ok = context && EVP_CipherInit_ex(context.get(), descriptor.get(), nullptr, nullptr, nullptr, 0) == 1 &&
         EVP_CIPHER_CTX_set_key_length(context.get(), keyLength) == 1 &&
         EVP_CipherInit_ex(context.get(), nullptr, nullptr, key, iv, 0) == 1 &&
         (length == 0 || EVP_Cipher(context.get(), out, in, static_cast<unsigned int>(length)) > 0);
  }
  return ok;
}

}  // namespace

bool Decrypt3DesCbc(uint8_t* out, const uint8_t* in, const uint8_t (&key)[24], const uint8_t (&iv)[8],
                    size_t length) {
  return DecryptCbc(FillTripleDesCbcDescriptor(), 24, key, iv, out, in, length);
}

bool DecryptAes128Cbc(uint8_t* out, const uint8_t* in, const uint8_t (&key)[16], const uint8_t (&iv)[16],
                      size_t length) {
  return DecryptCbc(FillAes128CbcDescriptor(), 16, key, iv, out, in, length);
}

bool DecryptSsh1TripleDes(uint8_t* out, const uint8_t* in, const uint8_t (&key)[16], size_t length) {
  const uint8_t zeroIv[8] = {};
  return DecryptCbc(FillSsh1TripleDesDescriptor(), 16, key, zeroIv, out, in, length);
}

bool DerivePemKey(uint8_t* key, size_t keyLength, const uint8_t* passphrase, size_t passphraseLength,
                  const uint8_t (&salt)[8]) {
  // The cipher only tells EVP_BytesToKey how many key bytes to make.
  const EVP_CIPHER* sized = keyLength == 24 ? EVP_des_ede3_cbc() : keyLength == 16 ? EVP_aes_128_cbc() : nullptr;
  if (!sized || passphraseLength > INT_MAX) return false;
  return EVP_BytesToKey(sized, EVP_md5(), salt, passphrase, static_cast<int>(passphraseLength), 1, key, nullptr) ==
         static_cast<int>(keyLength);
}

void DeriveSshComKey(uint8_t (&key)[24], const uint8_t* passphrase, size_t passphraseLength, bool direct) {
  if (direct && passphraseLength >= sizeof(key)) {
    std::memcpy(key, passphrase, sizeof(key));
    return;
  }
  uint8_t first[MD5_DIGEST_LENGTH], second[MD5_DIGEST_LENGTH];
  MD5(passphrase, passphraseLength, first);
  MD5_CTX md5;
  MD5_Init(&md5);
  MD5_Update(&md5, passphrase, passphraseLength);
  MD5_Update(&md5, first, sizeof(first));
  MD5_Final(second, &md5);
  std::memcpy(key, first, 16);
  std::memcpy(key + 16, second, 8);
  SecureWipe(&md5, sizeof(md5));
  SecureWipe(first, sizeof(first));
  SecureWipe(second, sizeof(second));
}

}  // namespace qvn
