#pragma once
// IKwSSH_v2_PrivateKeyAlgorithm: a user's (or server's) private key that can
// sign. A signer initialises `signContext` (SHA1_Init), feeds it the data to
// be signed and calls Sign. Keys come from the decrypted contents of a key
// file (LoadDer, LoadSshCom) or from a Login Agent blob (LoadBlob).

#include <cstddef>
#include <cstdint>
#include <memory>

#include <openssl/sha.h>

#include "foundation/mem_block.h"

namespace qvn {

inline constexpr int kPrivateKeyTypeRsa = 1;
inline constexpr int kPrivateKeyTypeDsa = 2;

class IKwSSH_v2_PrivateKeyAlgorithm {
 public:
  IKwSSH_v2_PrivateKeyAlgorithm() = default;
  virtual ~IKwSSH_v2_PrivateKeyAlgorithm() = default;
  IKwSSH_v2_PrivateKeyAlgorithm(const IKwSSH_v2_PrivateKeyAlgorithm&) = delete;
  IKwSSH_v2_PrivateKeyAlgorithm& operator=(const IKwSSH_v2_PrivateKeyAlgorithm&) = delete;

  // 1 for RSA, 2 for DSA.
  virtual int GetKeyType() const = 0;
  // The INTEGERs of a DER private key after its SEQUENCE header and version.
  virtual bool LoadDer(const uint8_t* data, size_t length) = 0;
  // The decrypted key data of an SSH.com private-key file.
  virtual bool LoadSshCom(const uint8_t* data, size_t length) = 0;
  // Finishes signContext and signs the digest. The signature stays owned by
  // the object; none on failure.
  virtual const uint8_t* Sign(int32_t& outLength) = 0;
  // The Login Agent blob without its tag byte.
  virtual bool LoadBlob(const uint8_t* data, size_t length) = 0;
  // Writes the Login Agent blob with its tag byte; gives its length (0 on
  // failure).
  virtual int32_t SaveBlob(IKwMemBlock& out) const = 0;
  // Replaces the key by a newly generated one.
  virtual bool Generate(int bits) { (void)bits; return false; }
  virtual bool HasKey() const = 0;

  std::unique_ptr<uint8_t[]> signature;
  int32_t signatureLength = 0;
  SHA_CTX signContext{};

 protected:
  // The signature buffer, allocated on first use and reused.
  uint8_t* SignatureBuffer(int32_t size);
};

}  // namespace qvn
