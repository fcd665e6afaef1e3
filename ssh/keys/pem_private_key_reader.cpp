#include <cstring>
#include <string_view>

#include "foundation/hex_text.h"
#include "platform/secure_wipe.h"
#include "ssh/codec/base64_file_reader.h"
#include "ssh/keys/der_element.h"
#include "ssh/codec/file_token_reader.h"
#include "ssh/keys/key_file_cipher.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_readers.h"
#include "ssh/keys/private_key_rsa.h"

namespace qvn {
namespace {

enum class PemCipher { None, DesEde3Cbc, Aes128Cbc };

struct PemHeaders {
  PemCipher cipher = PemCipher::None;
  uint8_t iv[16] = {};
};

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The value after "Name:".
std::string_view HeaderValue(std::string_view line) { return SkipBlanks(line.substr(line.find(':') + 1)); }

// "Proc-Type: 4,ENCRYPTED" is the only type these files carry.
bool ParseProcType(std::string_view line) {
  std::string_view value = HeaderValue(line);
  if (value.size() < 2 || value[0] != '4' || (value[1] != ',' && value[1] != ' ')) return false;
  value = SkipBlanks(value.substr(2));
  if (value.substr(0, 9) != "ENCRYPTED") return false;
  return SkipBlanks(value.substr(9)).empty();
}

// "DEK-Info: DES-EDE3-CBC,<16 hex digits>" or "AES-128-CBC,<32 hex digits>".
bool ParseDekInfo(std::string_view line, PemHeaders& headers) {
  std::string_view value = HeaderValue(line);
  size_t digits;
  if (value.substr(0, 12) == "DES-EDE3-CBC") {
    headers.cipher = PemCipher::DesEde3Cbc;
    value.remove_prefix(12);
    digits = 16;
  } else if (value.substr(0, 11) == "AES-128-CBC") {
    headers.cipher = PemCipher::Aes128Cbc;
    value.remove_prefix(11);
    digits = 32;
  } else {
    return false;
  }
  value = SkipBlanks(value);
  if (value.empty() || value.front() != ',') return false;
  value = SkipBlanks(value.substr(1));
  if (value.size() != digits) return false;
  for (size_t i = 0; i < digits; i += 2) {
    if (!IsHexDigit(value[i]) || !IsHexDigit(value[i + 1])) return false;
    headers.iv[i / 2] = HexPairToByte(value[i], value[i + 1]);
  }
  return true;
}

// Reads the header lines; leaves the first body line in `buffer` and gives
// its length. False (status 110) for an unknown encryption or no body.
bool ReadPemHeaders(ByteFileReader& file, IKwMemBlock& buffer, int32_t& bodyStart, PemHeaders& headers) {
  bool continued = false;
  for (;;) {
    int32_t length = 0;
    if (!ReadTokenFromFile(file, buffer, 0, length, TokenMode::Line) || length == 0) return false;
    std::string_view line(reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(length));
    bool wasContinued = continued;
    continued = line.back() == '\\';
    if (wasContinued) continue;
    if (line.find(':') == std::string_view::npos) {
      bodyStart = length;
      return true;
    }
    if (line.size() > 9 && line.substr(0, 9) == "Proc-Type") {
      if (!ParseProcType(line)) return false;
    } else if (line.size() > 8 && line.substr(0, 8) == "DEK-Info") {
      if (!ParseDekInfo(line, headers)) return false;
    }
  }
}

std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> NewKey(bool rsa) {
  if (rsa) return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
  return std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
}

// The DER private key: SEQUENCE, version 0, then the numbers.
bool LoadDerKey(IKwSSH_v2_PrivateKeyAlgorithm& key, const uint8_t* der, size_t length) {
  const uint8_t* body;
  size_t bodyLength;
  return SkipDerKeyHeader(der, length, body, bodyLength) && key.LoadDer(body, bodyLength);
}

bool DecryptPemBody(const PemHeaders& headers, const IKwByteString& phrase, const uint8_t* in, uint8_t* out,
                    size_t length) {
  uint8_t salt[8];
  std::memcpy(salt, headers.iv, sizeof(salt));
  bool ok;
  if (headers.cipher == PemCipher::DesEde3Cbc) {
    uint8_t key[24], iv[8];
    std::memcpy(iv, headers.iv, sizeof(iv));
    ok = DerivePemKey(key, sizeof(key), phrase.Bytes(), static_cast<size_t>(phrase.length), salt) &&
         Decrypt3DesCbc(out, in, key, iv, length);
    SecureWipe(key, sizeof(key));
  } else {
    uint8_t key[16], iv[16];
    std::memcpy(iv, headers.iv, sizeof(iv));
    ok = DerivePemKey(key, sizeof(key), phrase.Bytes(), static_cast<size_t>(phrase.length), salt) &&
         DecryptAes128Cbc(out, in, key, iv, length);
    SecureWipe(key, sizeof(key));
  }
  return ok;
}

}  // namespace

std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> ReadPemPrivateKey(ByteFileReader& file, bool rsa,
                                                                 const KeyFileUser& user, int32_t& status) {
  status = kKeyFileInvalidData;
  IKwMemBlock body;
  int32_t firstLine = 0;
  PemHeaders headers;
  if (!ReadPemHeaders(file, body, firstLine, headers)) {
    status = kKeyFileUnknownFormat;
    return nullptr;
  }
  Base64FileSource source{&file, firstLine, 0};
  int32_t length = ReadBase64FromFile(source, body);
  if (length <= 0 || file.failed()) return nullptr;

  std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> key = NewKey(rsa);
  if (headers.cipher == PemCipher::None) {
    if (!LoadDerKey(*key, body.data, static_cast<size_t>(length))) return nullptr;
    status = kKeyFileLoaded;
    return key;
  }

  size_t block = headers.cipher == PemCipher::DesEde3Cbc ? 8 : 16;
  if (static_cast<size_t>(length) % block != 0) return nullptr;
  IKwMemBlock der;
  if (!der.Resize(0, length)) return nullptr;
  using PhraseResult = KeyFileUser::PhraseResult;
  bool opened = user.OpenWithPassphrase(
      [&](const IKwByteString& phrase) {
        if (!DecryptPemBody(headers, phrase, body.data, der.data, static_cast<size_t>(length)))
          return PhraseResult::kFailed;
        // A wrong pass phrase decrypts into garbage that is no valid key.
        return LoadDerKey(*key, der.data, static_cast<size_t>(length)) ? PhraseResult::kOpened
                                                                       : PhraseResult::kWrong;
      },
      status);
  return opened ? std::move(key) : nullptr;
}

}  // namespace qvn
