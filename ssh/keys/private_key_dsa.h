#pragma once
// DSA private key: SHA-1 signatures in the 40-byte "ssh-dss" form.

#include "ssh/crypto/openssl_handles.h"
#include "ssh/keys/private_key_algorithm.h"

namespace qvn {

class IKwSSH_v2_PrivateKeyAlgorithm_DSA : public IKwSSH_v2_PrivateKeyAlgorithm {
 public:
  int GetKeyType() const override { return kPrivateKeyTypeDsa; }
  bool LoadDer(const uint8_t* data, size_t length) override;
  bool LoadSshCom(const uint8_t* data, size_t length) override;
  const uint8_t* Sign(int32_t& outLength) override;
  bool LoadBlob(const uint8_t* data, size_t length) override;
  int32_t SaveBlob(IKwMemBlock& out) const override;
  bool Generate(int bits) override;
  bool HasKey() const override { return key != nullptr; }

  DsaPtr key;
};

}  // namespace qvn
