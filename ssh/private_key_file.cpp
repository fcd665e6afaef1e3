/*
 * Resets a key holder, status included, and drops its key.
 */
#include "ssh/private_key_file.h"

namespace qvn {

void FreePrivateKeyFile(IKwPrivateKeyFile& holder) {
  holder.status = kKeyFileLoaded;
  holder.key.reset();
  holder.path.FreeBuffer();
}

}  // namespace qvn
