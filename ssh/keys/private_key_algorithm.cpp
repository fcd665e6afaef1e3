#include "ssh/keys/private_key_algorithm.h"

namespace qvn {

uint8_t* IKwSSH_v2_PrivateKeyAlgorithm::SignatureBuffer(int32_t size) {
  if (!signature || signatureLength < size) {
    signature = std::make_unique<uint8_t[]>(static_cast<size_t>(size));
    signatureLength = size;
  }
  return signature.get();
}

}  // namespace qvn
