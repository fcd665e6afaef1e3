/*
 * Wipes through OPENSSL_cleanse, since a compiler may drop a plain memset before a free.
 */
#include "platform/secure_wipe.h"

#include <openssl/crypto.h>

namespace qvn {

void SecureWipe(void* data, std::size_t size) {
  if (data && size) OPENSSL_cleanse(data, size);
}

}  // namespace qvn
