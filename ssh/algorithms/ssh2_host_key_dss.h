#pragma once
// Host key "ssh-dss": blob p, q, g, y; signatures DSA with SHA-1, r || s.

#include "ssh/crypto/openssl_handles.h"
#include "ssh/algorithms/ssh2_host_key.h"

namespace qvn {

class IKwSSH_v2_HostKey_ssh_dss : public IKwSSH_v2_HostKey {
 public:
  const char* GetName() const override { return "ssh-dss"; }
  int VerifySignature(const uint8_t* signature, size_t signatureLength, const uint8_t* data,
                      size_t dataLength) override;
  int WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) override;
  int ReadBlob(const uint8_t* blob, size_t length) override;

  DsaPtr key;
};

}  // namespace qvn
