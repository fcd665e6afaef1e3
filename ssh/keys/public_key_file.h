#pragma once
// IKwPublicKeyFile: a public key read from its file: the one-line OpenSSH
// form ("ssh-rsa" or "ssh-dss", the Base64 blob, an optional comment) or the
// RFC 4716 block ("---- BEGIN SSH2 PUBLIC KEY ----").

#include <cstdint>

#include "foundation/byte_string.h"
#include "foundation/mem_block.h"
#include "foundation/wide_string.h"

namespace qvn {

struct IKwPublicKeyFile {
  // The decoded key blob (string key type, then the numbers).
  IKwMemBlock blob;
  int32_t blobLength = 0;
  // The blob's first string ("ssh-rsa", "ssh-dss"); empty when malformed.
  IKwByteString keyType;
  // The comment of a one-line file.
  IKwWideString comment;
  // A reason code of private_key_file.h.
  int32_t status = 0;
};

void FreePublicKeyFile(IKwPublicKeyFile& file);

// True when a blob of more than 4 bytes was read; the status says why not.
bool ReadPublicKeyFile(IKwPublicKeyFile& file, const char16_t* path);

}  // namespace qvn
