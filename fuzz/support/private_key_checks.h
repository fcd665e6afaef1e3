#pragma once
// What every private key that a reader accepted must do: sign or say that
// it cannot, and go through its Login Agent blob and back to the same blob.

#include "ssh/keys/private_key_algorithm.h"

namespace qvn::fuzz {

void CheckLoadedPrivateKey(IKwSSH_v2_PrivateKeyAlgorithm& key);

}  // namespace qvn::fuzz
