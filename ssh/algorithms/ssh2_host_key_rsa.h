#pragma once
// Host key "ssh-rsa": blob e, n; signatures RSASSA-PKCS1-v1_5 with SHA-1.

#include "ssh/crypto/openssl_handles.h"
#include "ssh/algorithms/ssh2_host_key.h"

namespace qvn {

class IKwSSH_v2_HostKey_ssh_rsa : public IKwSSH_v2_HostKey {
 public:
  const char* GetName() const override { return "ssh-rsa"; }
  int VerifySignature(const uint8_t* signature, size_t signatureLength, const uint8_t* data,
                      size_t dataLength) override;
  int WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) override;
  int ReadBlob(const uint8_t* blob, size_t length) override;

  RsaPtr key;
};

}  // namespace qvn
