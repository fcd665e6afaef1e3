/*
 * Drops a holder's key, comment and display name; status keeps its value.
 */
#include "ssh/ssh1_private_key_file.h"

namespace qvn {

void FreeSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file) {
  file.key.reset();
  file.comment.Release();
  file.displayName.FreeBuffer();
}

}  // namespace qvn
