// The decrypted key data of an SSH.com private-key file: the numbers of an
// RSA or DSA key with their bit counts. Any bytes are refused or give a
// consistent key that signs and survives its Login Agent blob.

#include <memory>
#include <vector>

#include "fuzz/support/private_key_checks.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_rsa.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> body(data + 1, data + size);
  std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> key;
  if ((data[0] & 1) == 0) {
    key = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
  } else {
    key = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
  }
  if (key->LoadSshCom(body.data(), body.size())) fuzz::CheckLoadedPrivateKey(*key);
  return 0;
}
