#include "ssh/settings/stored_password.h"

#include <openssl/blowfish.h>
#include <openssl/md5.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/hex_text.h"
#include "foundation/home_folder_setting.h"
#include "platform/code_page.h"
#include "platform/registry_store.h"
#include "platform/secure_wipe.h"

namespace qvn {

namespace {

// Wipes itself: it holds the password in clear at some point.
struct SecretBytes {
  std::vector<uint8_t> bytes;
  explicit SecretBytes(size_t n) : bytes(n, 0) {}
  ~SecretBytes() { SecureWipe(bytes.data(), bytes.size()); }
};

}  // namespace

void GetStoredPasswordPassPhrase(IKwByteString& out, const UserFolders& folders) {
  std::u16string text;
  RegistryStore store = RegistryStore::ForUser(folders);
  if (store.ReadString(kAppRegistryKey, kStoredPasswordPassPhraseValue, text) && !text.empty()) {
    out.Empty();
    out.AppendWide(text.data(), static_cast<int32_t>(text.size()), CP_UTF8);
    SecureWipe(text.data(), text.size() * sizeof(char16_t));
    return;
  }
  out.AssignCString(kDefaultStoredPasswordPassPhrase);
}

void GetStoredPasswordPassPhrase(IKwByteString& out) {
  GetStoredPasswordPassPhrase(out, UserFolders::FromEnvironment());
}

bool CryptWithPassphrase(const char* passPhrase, size_t passPhraseLength, uint8_t* buffer, size_t length,
                         bool encrypt) {
  if (length % 8 != 0 || (length && !buffer)) return false;
  uint8_t key[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char*>(passPhrase ? passPhrase : ""), passPhrase ? passPhraseLength : 0, key);
  BF_KEY schedule;
  BF_set_key(&schedule, sizeof(key), key);
  unsigned char iv[8] = {};
  if (length) BF_cbc_encrypt(buffer, buffer, static_cast<long>(length), &schedule, iv, encrypt ? BF_ENCRYPT : BF_DECRYPT);
  SecureWipe(key, sizeof(key));
  SecureWipe(&schedule, sizeof(schedule));
  SecureWipe(iv, sizeof(iv));
  return true;
}

bool ScrambleStoredPassword(IKwWideString& text, bool encrypt, const char* passPhrase, size_t passPhraseLength) {
  size_t units = size_t(text.IsEmpty() ? 0 : text.length);
  // Enciphering: the text, one zero unit, zero units to a whole block.
  // Deciphering: only the whole blocks of the stored units.
  size_t total = encrypt ? (units + 1 + 3) / 4 * 4 : units / 4 * 4;
  SecretBytes buffer(total * 2);
  const char16_t* src = text.GetString();
  // The units in memory order of the files' origin: low byte first.
  for (size_t i = 0; i < total && i < units; ++i) {
    buffer.bytes[2 * i] = static_cast<uint8_t>(src[i] & 0xFF);
    buffer.bytes[2 * i + 1] = static_cast<uint8_t>(src[i] >> 8);
  }
  if (!CryptWithPassphrase(passPhrase, passPhraseLength, buffer.bytes.data(), buffer.bytes.size(), encrypt)) {
    text.Assign(u"", 0);
    return false;
  }
  std::vector<char16_t> out(total);
  for (size_t i = 0; i < total; ++i)
    out[i] = static_cast<char16_t>(buffer.bytes[2 * i] | (buffer.bytes[2 * i + 1] << 8));
  bool ok = true;
  size_t length = total;
  if (!encrypt) {
    // The password ends at the first zero unit, and everything after it was
    // zero padding: anything else is noise from a wrong pass phrase.
    length = 0;
    while (length < total && out[length] != 0) ++length;
    ok = length < total;
    for (size_t i = length; ok && i < total; ++i) ok = out[i] == 0;
    if (!ok) length = 0;
  }
  text.Assign(out.data(), static_cast<int32_t>(length));
  SecureWipe(out.data(), out.size() * sizeof(char16_t));
  return ok;
}

bool ScrambleStoredPassword(IKwWideString& text, bool encrypt) {
  IKwByteString phrase;
  GetStoredPasswordPassPhrase(phrase);
  return ScrambleStoredPassword(text, encrypt, phrase.GetString(), size_t(phrase.length));
}

void EncodeStoredPassword(const char16_t* password, IKwWideString& out) {
  out.Reassign(password);
  if (out.IsEmpty()) return;
  ScrambleStoredPassword(out, true);
  HexEncodeWide(out);
}

void DecodeStoredPassword(const char16_t* hex, IKwWideString& out) {
  out.Reassign(hex);
  if (out.IsEmpty()) return;
  HexDecodeWide(out);
  ScrambleStoredPassword(out, false);  // empty when it does not decipher
}

void DecodeStoredPassword(const char16_t* hex, IKwByteString& out) {
  out.Empty();
  IKwWideString text;  // wiped when freed
  DecodeStoredPassword(hex, text);
  if (text.length == 0) return;
  out.AssignWide(text.GetString(), text.length, CP_ACP);
}

}  // namespace qvn
