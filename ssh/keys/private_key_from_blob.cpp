#include "ssh/keys/key_blob.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/private_key_rsa.h"

namespace qvn {

bool CreatePrivateKeyFromBlob(const uint8_t* blob, IKwPrivateKeyFile& holder, int32_t length) {
  holder.key.reset();
  if (!blob || length < 2) return false;
  std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> key;
  if (blob[0] == kKeyBlobTagRsa) {
    key = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
  } else if (blob[0] == kKeyBlobTagDsa) {
    key = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
  } else {
    return false;
  }
  if (!key->LoadBlob(blob + 1, static_cast<size_t>(length - 1))) return false;
  holder.key = std::move(key);
  return true;
}

}  // namespace qvn
