#pragma once
// IKwSsh1PrivateKeyFile: an SSH1 RSA key read from its key file (or only its
// public part), with the file's display name and the key's comment.

#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "ssh/openssl_handles.h"

namespace qvn {

struct IKwSsh1PrivateKeyFile {
  RsaPtr key;
  // The file name without its folder.
  IKwWideString displayName;
  // The key's comment as stored.
  IKwByteString comment;
  int32_t status = 0;
};

void FreeSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file);

}  // namespace qvn
