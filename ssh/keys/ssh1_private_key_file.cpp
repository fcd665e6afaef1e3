#include "ssh/keys/ssh1_private_key_file.h"

#include <cstring>

#include <openssl/md5.h>

#include "platform/code_page.h"
#include "platform/message_box_flags.h"
#include "platform/secure_wipe.h"
#include "ssh/codec/byte_file_reader.h"
#include "ssh/keys/key_file_cipher.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/ssh1_key_codec.h"

namespace qvn {
namespace {

constexpr char kSsh1FileMagic[] = "SSH PRIVATE KEY FILE FORMAT 1.1\n";  // and its terminating zero byte
constexpr size_t kSsh1MagicLength = sizeof(kSsh1FileMagic);           // 33
constexpr size_t kSsh1MaxFileSize = 0x100000;
constexpr uint8_t kSsh1CipherNone = 0;
constexpr uint8_t kSsh1Cipher3Des = 3;

// The private part: check bytes (the first two equal the next two), then
// d, u and the primes. A wrong pass phrase fails here.
bool TakePrivatePart(IKwSsh1PrivateKeyFile& file, const uint8_t* data, size_t length) {
  if (length < 4 || data[0] != data[2] || data[1] != data[3]) return false;
  return ParseSsh1PrivateKey(length - 4, data + 4, file) >= 0;
}

void SetDisplayName(IKwSsh1PrivateKeyFile& file, const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* p = path; *p; ++p) {
    if (*p == u'/') name = p + 1;
  }
  file.displayName.Reassign(name);
}

}  // namespace

void FreeSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file) {
  file.key.reset();
  file.comment.Release();
  file.displayName.FreeBuffer();
}

bool ReadSsh1PrivateKeyFile(IKwSsh1PrivateKeyFile& file, const char16_t* path, KeyPassphraseCallback passphrase,
                            KeyMessageCallback message, void* context, bool publicOnly) {
  file.displayName.Assign(nullptr, 0);
  file.status = kKeyFileUnknownFormat;
  file.key.reset();
  ByteFileReader reader;
  if (!path || !reader.Open(path)) {
    file.status = kKeyFileCannotOpen;
    return false;
  }
  IKwMemBlock data;
  size_t length = 0;
  bool whole = reader.ReadAll(data, length, kSsh1MaxFileSize);
  reader.Close();
  if (!whole || length < kSsh1MagicLength + 1 || std::memcmp(data.data, kSsh1FileMagic, kSsh1MagicLength) != 0)
    return false;

  file.status = kKeyFileInvalidData;
  size_t pos = kSsh1MagicLength;
  // Cipher type, 4 reserved bytes, the bit count.
  if (length - pos < 9) return false;
  uint8_t cipher = data.data[pos];
  pos += 9;
  if ((cipher != kSsh1CipherNone && cipher != kSsh1Cipher3Des) || pos >= length) return false;
  int32_t used = ParseSsh1PublicKey(length - pos, data.data + pos, file, true);
  if (used < 0) return false;
  pos += static_cast<size_t>(used);
  if (publicOnly) {
    file.status = kKeyFileLoaded;
    return true;
  }
  if (length - pos < 5) return false;
  SetDisplayName(file, path);

  uint8_t* secret = data.data + pos;
  size_t secretLength = length - pos;
  if (cipher == kSsh1CipherNone) {
    if (!TakePrivatePart(file, secret, secretLength)) return false;
    file.status = kKeyFileLoaded;
    return true;
  }

  // The prompt names the file and, when there is one, the key's comment.
  IKwWideString promptName;
  promptName.Reassign(file.GetDisplayName());
  if (!file.comment.IsEmpty()) {
    promptName.Append(u" (");
    promptName.AppendMultiByte(file.comment.GetString(), file.comment.length, CP_ACP);
    promptName.Append(u")");
  }
  // 3DES works in blocks of 8; a partial block at the end stays as it is.
  size_t cryptLength = secretLength - secretLength % 8;
  IKwMemBlock encrypted;
  if (!encrypted.Resize(0, static_cast<int32_t>(secretLength))) return false;
  std::memcpy(encrypted.data, secret, secretLength);
  for (;;) {
    IKwByteString phrase;
    if (!passphrase || !passphrase(phrase, promptName.GetString(), context)) {
      file.status = kKeyFileCancelled;
      return false;
    }
    uint8_t key[MD5_DIGEST_LENGTH];
    MD5(phrase.Bytes(), static_cast<size_t>(phrase.length), key);
    phrase.Release();
    bool decrypted = DecryptSsh1TripleDes(secret, encrypted.data, key, cryptLength);
    SecureWipe(key, sizeof(key));
    if (decrypted && TakePrivatePart(file, secret, secretLength)) {
      file.status = kKeyFileLoaded;
      return true;
    }
    if (!decrypted) return false;
    // Wrong pass phrase (or a corrupted file): say so and offer a retry.
    IKwByteString text(kSsh1CorruptedKeyText);
    text.AppendWideString(promptName.GetString(), CP_ACP);
    text.Append("\n");
    if (!message || message(text.GetString(), kPrivateKeyCaption, kSsh1CorruptedKeyStyle, context) != IDRETRY) {
      file.status = kKeyFileCancelled;
      return false;
    }
  }
}

}  // namespace qvn
