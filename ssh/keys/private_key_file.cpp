#include "ssh/keys/private_key_file.h"

#include <cstring>

#include "platform/message_box_flags.h"
#include "ssh/codec/file_token_reader.h"
#include "ssh/keys/private_key_readers.h"

namespace qvn {
namespace {

constexpr char kPemRsaBegin[] = "-----BEGIN RSA PRIVATE KEY-----";
constexpr char kPemDsaBegin[] = "-----BEGIN DSA PRIVATE KEY-----";
constexpr char kSshComBegin[] = "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----";

bool Equals(const uint8_t* data, int32_t length, const char* text) {
  return static_cast<size_t>(length) == std::strlen(text) && std::memcmp(data, text, static_cast<size_t>(length)) == 0;
}

}  // namespace

const char16_t* IKwPrivateKeyFile::GetFileName() const {
  if (path.IsEmpty()) return nullptr;
  const char16_t* name = path.GetString();
  for (const char16_t* p = name; *p; ++p) {
    if (*p == u'/' || *p == u'\\') name = p + 1;
  }
  return name;
}

void FreePrivateKeyFile(IKwPrivateKeyFile& holder) {
  holder.status = kKeyFileLoaded;
  holder.key.reset();
  holder.path.FreeBuffer();
}

bool KeyFileUser::AskPassphrase(IKwByteString& out) const {
  return passphrase && passphrase(out, path, context);
}

bool KeyFileUser::OffersRetry() const {
  return message && message(kInvalidPrivateKeyText, kPrivateKeyCaption, kInvalidPrivateKeyStyle, context) == IDRETRY;
}

bool KeyFileUser::OpenWithPassphrase(const std::function<PhraseResult(const IKwByteString& phrase)>& open,
                                     int32_t& status) const {
  for (;;) {
    IKwByteString phrase;
    if (!AskPassphrase(phrase)) {
      status = kKeyFileCancelled;
      return false;
    }
    PhraseResult result = open(phrase);
    phrase.Release();
    if (result == PhraseResult::kFailed) return false;
    if (result == PhraseResult::kOpened) {
      status = kKeyFileLoaded;
      return true;
    }
    if (!OffersRetry()) {
      status = kKeyFileCancelled;
      return false;
    }
  }
}

PrivateKeyFormat DetectPrivateKeyFormat(ByteFileReader& file) {
  IKwMemBlock line;
  int32_t length = 0;
  if (!ReadTokenFromFile(file, line, 0, length, TokenMode::Line)) return kUnknownKeyFormat;
  if (Equals(line.data, length, kPemRsaBegin)) return kPemRsaKey;
  if (Equals(line.data, length, kPemDsaBegin)) return kPemDsaKey;
  if (Equals(line.data, length, kSshComBegin)) return kSshComKey;
  return kUnknownKeyFormat;
}

bool LoadPrivateKeyFile(IKwPrivateKeyFile& holder, KeyPassphraseCallback passphrase, KeyMessageCallback message,
                        void* context, const char16_t* path) {
  holder.key.reset();
  holder.status = kKeyFileLoaded;
  if (!path) path = holder.path.GetString();
  if (!path || !*path) return false;
  ByteFileReader file;
  if (!file.Open(path)) {
    holder.status = kKeyFileCannotOpen;
    return false;
  }
  KeyFileUser user{passphrase, message, context, path};
  switch (DetectPrivateKeyFormat(file)) {
    case kPemRsaKey:
      holder.key = ReadPemPrivateKey(file, true, user, holder.status);
      break;
    case kPemDsaKey:
      holder.key = ReadPemPrivateKey(file, false, user, holder.status);
      break;
    case kSshComKey:
      holder.key = ReadSshComPrivateKey(file, user, holder.status);
      break;
    default:
      holder.status = kKeyFileUnknownFormat;
      break;
  }
  if (!holder.key && holder.status == kKeyFileLoaded) holder.status = kKeyFileInvalidData;
  return holder.key != nullptr;
}

}  // namespace qvn
