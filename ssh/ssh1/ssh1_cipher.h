#pragma once
// IKwSSH_v1_Cipher: the bulk cipher of an SSH1 connection. One object
// serves both directions with two contexts of the same record (cipher glue
// of ssh/crypto/cipher_glue.h), both keyed from the 32-byte session key
// with zero IVs; the CBC state of each direction runs on from packet to
// packet.
//
//   "des"       number 2, key bytes 0-7, DES-CBC
//   "3des"      number 3, key bytes 0-23, three DES-CBC passes with their
//               own IVs: E(k1) D(k2) E(k3) to encipher
//   "blowfish"  number 6, all 32 key bytes, Blowfish-CBC over
//               little-endian words

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <openssl/evp.h>

#include "ssh/crypto/cipher_glue.h"

namespace qvn {

class IKwSSH_v1_Cipher {
 public:
  virtual ~IKwSSH_v1_Cipher();
  IKwSSH_v1_Cipher(const IKwSSH_v1_Cipher&) = delete;
  IKwSSH_v1_Cipher& operator=(const IKwSSH_v1_Cipher&) = delete;

  virtual const char* GetName() const = 0;
  virtual uint8_t Number() const = 0;
  // Keys both contexts; false when the library refuses.
  bool SetKey(const uint8_t (&sessionKey)[32]);
  // In place, a whole number of 8-byte blocks.
  bool Encrypt(uint8_t* data, size_t n);
  bool Decrypt(uint8_t* data, size_t n);

 protected:
  IKwSSH_v1_Cipher(EVP_CIPHER* record, int keyBytes);

 private:
  IKwCipherDescriptor descriptor_;
  EVP_CIPHER_CTX* encrypt_ = nullptr;
  EVP_CIPHER_CTX* decrypt_ = nullptr;
  int keyBytes_;
  bool keyed_ = false;
};

class IKwSSH_v1_Cipher_des;
class IKwSSH_v1_Cipher_3des;
class IKwSSH_v1_Cipher_blowfish;

// "des", "3des" or "blowfish" (case ignored); null for any other name.
std::unique_ptr<IKwSSH_v1_Cipher> CreateSsh1Cipher(std::string_view name);
// The name of cipher number 2, 3 or 6; null for any other number.
const char* Ssh1CipherName(uint8_t number);

}  // namespace qvn
