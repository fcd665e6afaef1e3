#pragma once
// IKwSsh1PrivateKeyFile: an SSH1 RSA key read from its key file (or only its
// public part), with the file's display name and the key's comment.

#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "ssh/keys/key_file_callbacks.h"
#include "ssh/crypto/openssl_handles.h"

namespace qvn {

struct IKwSsh1PrivateKeyFile {
  RsaPtr key;
  // The file name without its folder.
  IKwWideString displayName;
  // The key's comment as stored.
  IKwByteString comment;
  // A reason code of private_key_file.h.
  int32_t status = 0;

  // The display name; null when it is empty.
  const char16_t* GetDisplayName() const { return displayName.IsEmpty() ? nullptr : displayName.GetString(); }
};

void FreeSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file);

// Reads an SSH1 private-key file ("SSH PRIVATE KEY FILE FORMAT 1.1",
// unencrypted or 3DES with the MD5 of the pass phrase). With publicOnly
// only n, e and the comment are read. A wrong pass phrase shows the retry
// box through `message`; cancelling the prompt or the box gives 200.
bool ReadSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file, const char16_t* path, KeyPassphraseCallback passphrase,
                            KeyMessageCallback message, void* context, bool publicOnly);

}  // namespace qvn
