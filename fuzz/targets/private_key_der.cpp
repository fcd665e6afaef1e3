// The decrypted body of a PEM private key: the DER header and the INTEGERs
// of an RSA or DSA key. Any bytes are refused or give a consistent key that
// signs and survives its Login Agent blob.

#include <memory>
#include <vector>

#include "fuzz/support/private_key_checks.h"
#include "ssh/keys/der_element.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_rsa.h"

using namespace qvn;

namespace {

std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> NewKey(bool rsa) {
  if (rsa) return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
  return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool rsa = (data[0] & 1) == 0;
  std::vector<uint8_t> der(data + 1, data + size);  // exactly sized, for the address checker

  // Element by element, as a reader that walks a DER body.
  SshReader cursor(der.data(), der.size());
  DerElement element;
  while (cursor.Remaining() > 0 && ReadDerElement(cursor, element)) {
    if (element.length) {
      volatile uint8_t last = element.value[element.length - 1];
      (void)last;
    }
  }

  const uint8_t* body = nullptr;
  size_t bodyLength = 0;
  if (SkipDerKeyHeader(der.data(), der.size(), body, bodyLength)) {
    auto key = NewKey(rsa);
    if (key->LoadDer(body, bodyLength)) fuzz::CheckLoadedPrivateKey(*key);
  }
  auto bare = NewKey(rsa);
  if (bare->LoadDer(der.data(), der.size())) fuzz::CheckLoadedPrivateKey(*bare);
  return 0;
}
