#include "fuzz/support/private_key_checks.h"

#include <cstring>

#include "fuzz/support/fuzz_check.h"
#include "ssh/keys/private_key_file.h"

namespace qvn::fuzz {

void CheckLoadedPrivateKey(IKwSSH_v2_PrivateKeyAlgorithm& key) {
  FUZZ_CHECK(key.HasKey());
  SHA1_Init(&key.signContext);
  SHA1_Update(&key.signContext, "data", 4);
  // A consistent key may still be too small to sign (an RSA modulus
  // shorter than the padded digest, a DSA group the library refuses); the
  // signer must then say so instead of handing out a signature.
  int32_t signatureLength = -1;
  const uint8_t* signature = key.Sign(signatureLength);
  FUZZ_CHECK(signature ? signatureLength > 0 : signatureLength == 0);

  IKwMemBlock blob;
  int32_t blobLength = key.SaveBlob(blob);
  FUZZ_CHECK(blobLength > 1);
  IKwPrivateKeyFile holder;
  FUZZ_CHECK(CreatePrivateKeyFromBlob(blob.data, holder, blobLength));
  IKwMemBlock again;
  FUZZ_CHECK(holder.key->SaveBlob(again) == blobLength);
  FUZZ_CHECK(std::memcmp(blob.data, again.data, size_t(blobLength)) == 0);
}

}  // namespace qvn::fuzz
