#pragma once
// IKwSSH_v2_Cipher: the cipher of one direction of an SSH2 connection. Each
// object carries a cipher record of the glue, filled for its algorithm when
// the object is built, and a library context that SetKey keys once; Crypt
// then runs over the packets of that direction, the chaining state carrying
// over from packet to packet. Created by name with CreateCipher.

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/wide_string.h"
#include "ssh/crypto/cipher_glue.h"

namespace qvn {

// The second name of aes256-cbc, published before the standard names.
inline constexpr const char kRijndaelCbcAlias[] = "rijndael-cbc@lysator.liu.se";

class IKwSSH_v2_Cipher {
 public:
  virtual ~IKwSSH_v2_Cipher();
  IKwSSH_v2_Cipher(const IKwSSH_v2_Cipher&) = delete;
  IKwSSH_v2_Cipher& operator=(const IKwSSH_v2_Cipher&) = delete;

  // The SSH name.
  virtual const char* GetName() const = 0;

  // The sizes the packet layer and the key derivation use.
  int BlockSize() const;
  int KeyLength() const;
  int IvLength() const;

  // Keys the context: encrypt for the outgoing direction, decrypt for the
  // incoming one. key holds KeyLength() bytes, iv IvLength() bytes.
  bool SetKey(const uint8_t* key, const uint8_t* iv, bool encrypt);
  // Enciphers or deciphers n bytes (out may equal in). CBC ciphers take whole
  // blocks only; the stream ciphers (counter mode, RC4) any length.
  bool Crypt(uint8_t* out, const uint8_t* in, size_t n);
  bool IsKeyed() const { return keyed_; }

  IKwCipherDescriptor descriptor;
  EVP_CIPHER_CTX* context = nullptr;

 protected:
  explicit IKwSSH_v2_Cipher(EVP_CIPHER* record);

 private:
  bool keyed_ = false;
};

// The cipher of that SSH name, compared without regard to ASCII case; null
// for an unknown name or when the record cannot be made.
std::unique_ptr<IKwSSH_v2_Cipher> CreateCipher(std::string_view name);

// For the session-information text: "AES: " + the AES provider's name when
// the cipher runs on the engine's AES provider (the Rijndael alias too, as it
// is the same record as aes256-cbc); false (text unchanged) otherwise.
bool DescribeCipherEngine(const IKwSSH_v2_Cipher* cipher, IKwWideString& text);

}  // namespace qvn
