/*
 * Reads an SSH.com private key from its text file. The headers are skipped, the Base64 body is
 * decoded into one block, and the fields at its front choose the key class and the cipher. What
 * follows them is the key data, loaded directly when unencrypted or decrypted inside a pass phrase
 * callback. The key object is created before the pass phrase is asked for and is handed out only
 * once its data has loaded.
 */
#include <cstring>

#include "platform/secure_wipe.h"
#include "ssh/codec/base64_file_reader.h"
#include "ssh/keys/key_file_cipher.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_readers.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn {
namespace {

constexpr uint8_t kSshComMagic[4] = {0x3F, 0x6F, 0xF9, 0xEB};

// The key type names the algorithm somewhere inside it, such as
// "if-modn{sign{rsa-pkcs1-sha1},encrypt{rsa-pkcs1v2-oaep}}".
std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> KeyForType(const uint8_t* type, uint32_t length) {
  // The first match from the left wins. In the example above that is the "rsa" at index 13, inside
  // "sign{". A type shorter than 3 bytes matches nothing.
  for (uint32_t i = 0; i + 3 <= length; ++i) {
    const char* at = reinterpret_cast<const char*>(type + i);
    if (std::memcmp(at, "rsa", 3) == 0) return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
    if (std::memcmp(at, "dsa", 3) == 0 || std::memcmp(at, "dss", 3) == 0)
      return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
  }
  return nullptr;
}

bool Is(const uint8_t* data, uint32_t length, const char* text) {
  return length == std::strlen(text) && std::memcmp(data, text, length) == 0;
}

}  // namespace

std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> ReadSshComPrivateKey(ByteFileReader& file, const KeyFileUser& user,
                                                                    int32_t& status) {
  // Set first so that the early returns report bad data; only success or the pass phrase step
  // changes it.
  status = kKeyFileInvalidData;
  // The type, cipher and key data pointers below point into this block, so it must not be resized
  // or freed while they are in use.
  IKwMemBlock data;
  int32_t firstLine = SkipKeyFileHeaders(file, data);
  if (firstLine <= 0) return nullptr;
  // The header skipper has already read the first Base64 line into the block, so decoding starts
  // from that line.
  Base64FileSource source{&file, firstLine, 0};
  int32_t length = ReadBase64FromFile(source, data);
  if (length <= 0 || file.failed()) return nullptr;

  SshReader reader(data.data, static_cast<size_t>(length));
  const uint8_t* magic;
  const uint8_t* type;
  uint32_t typeLength;
  if (!reader.ReadBytes(4, magic) || std::memcmp(magic, kSshComMagic, 4) != 0 || !reader.Skip(4) ||
      !reader.ReadString(type, typeLength))
    return nullptr;
  std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> key = KeyForType(type, typeLength);
  if (!key) return nullptr;
  const uint8_t* cipher = nullptr;
  uint32_t cipherLength = 0;
  if (!reader.ReadString(cipher, cipherLength) || !reader.Skip(4)) return nullptr;
  const uint8_t* keyData = reader.Position();
  size_t keyDataLength = reader.Remaining();

  if (Is(cipher, cipherLength, "none")) {
    if (!key->LoadSshCom(keyData, keyDataLength)) return nullptr;
    status = kKeyFileLoaded;
    return key;
  }
  // 3DES-CBC works on blocks of 8 bytes, so a length such as 20 cannot be valid ciphertext.
  if (!Is(cipher, cipherLength, "3des-cbc") || keyDataLength % 8 != 0) return nullptr;

  // Decrypting into a second block keeps the ciphertext intact for further attempts.
  IKwMemBlock plain;
  if (!plain.Resize(0, static_cast<int32_t>(keyDataLength))) return nullptr;
  using PhraseResult = KeyFileUser::PhraseResult;
  bool opened = user.OpenWithPassphrase(
      [&](const IKwByteString& phrase) {
        // A long pass phrase may be the key itself or go through MD5 like a
        // short one; the first that gives a valid key wins.
        for (bool direct : {true, false}) {
          // The key takes 24 bytes, so a shorter phrase cannot serve directly. A phrase of 10
          // bytes gets one attempt, one of 30 bytes up to two.
          if (direct && phrase.length < 24) continue;
          uint8_t desKey[24];
          const uint8_t iv[8] = {};
          DeriveSshComKey(desKey, phrase.Bytes(), static_cast<size_t>(phrase.length), direct);
          bool decrypted = Decrypt3DesCbc(plain.data, keyData, desKey, iv, keyDataLength);
          // Wiped before the result is looked at, so the failure path clears the key as well.
          SecureWipe(desKey, sizeof(desKey));
          if (!decrypted) return PhraseResult::kFailed;
          // Loading is the test of the pass phrase: a wrong key normally gives bytes that do not
          // parse as a key.
          if (key->LoadSshCom(plain.data, keyDataLength)) return PhraseResult::kOpened;
        }
        return PhraseResult::kWrong;
      },
      status);
  return opened ? std::move(key) : nullptr;
}

}  // namespace qvn
