#pragma once
// IKwPrivateKeyFile: the holder of one SSH2 private key, with the path it is
// read from and the reason code of the last load.

#include <cstdint>
#include <memory>

#include "foundation/wide_string.h"
#include "ssh/codec/byte_file_reader.h"
#include "ssh/keys/key_file_callbacks.h"
#include "ssh/keys/private_key_algorithm.h"

namespace qvn {

// Reason codes of the key-file readers.
inline constexpr int32_t kKeyFileLoaded = 0;
inline constexpr int32_t kKeyFileCannotOpen = 100;
inline constexpr int32_t kKeyFileUnknownFormat = 110;
inline constexpr int32_t kKeyFileInvalidData = 115;
inline constexpr int32_t kKeyFileCancelled = 200;

struct IKwPrivateKeyFile {
  std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> key;
  // Used when a load is asked without a path.
  IKwWideString path;
  int32_t status = kKeyFileLoaded;

  // The path's file name: what follows its last "/" (or "\", as paths
  // written on Windows have it), the whole path when it has neither; null
  // when there is no path.
  const char16_t* GetFileName() const;
};

// Status 0, no key, no path.
void FreePrivateKeyFile(IKwPrivateKeyFile& holder);

// Replaces the holder's key by one read from a Login Agent blob (tag byte,
// then the numbers). The holder keeps no key when the blob is refused: no
// blob, fewer than 2 bytes, an unknown tag, or numbers that are truncated or
// do not form a consistent key.
bool CreatePrivateKeyFromBlob(const uint8_t* blob, IKwPrivateKeyFile& holder, int32_t length);

// The formats by their first line.
enum PrivateKeyFormat : int { kUnknownKeyFormat = 0, kPemRsaKey = 1, kPemDsaKey = 2, kSshComKey = 3 };
PrivateKeyFormat DetectPrivateKeyFormat(ByteFileReader& file);

// Loads the key of a PEM (RSA, DSA; plain, DES-EDE3-CBC or AES-128-CBC) or
// SSH.com private-key file at `path` (none: the holder's path). Pass
// phrases are asked through `passphrase`; a key that does not decrypt into
// a valid key shows the retry box through `message`. True when the holder
// has a key; otherwise holder.status says why (it stays 0 when there is no
// path at all).
bool LoadPrivateKeyFile(IKwPrivateKeyFile& holder, KeyPassphraseCallback passphrase, KeyMessageCallback message,
                        void* context, const char16_t* path);

}  // namespace qvn
