#pragma once
// The readers behind LoadPrivateKeyFile, one per file format. Each starts
// after the format's BEGIN line and returns the key object, or none with
// holder.status telling why.

#include <functional>
#include <memory>

#include "ssh/codec/byte_file_reader.h"
#include "ssh/keys/key_file_callbacks.h"
#include "ssh/keys/private_key_file.h"

namespace qvn {

struct KeyFileUser {
  KeyPassphraseCallback passphrase = nullptr;
  KeyMessageCallback message = nullptr;
  void* context = nullptr;
  // The file's path, shown by the pass-phrase prompt.
  const char16_t* path = nullptr;

  // Asks for a pass phrase; false when cancelled (or no callback).
  bool AskPassphrase(IKwByteString& out) const;
  // The invalid-key box; true when the user wants to try again.
  bool OffersRetry() const;

  // What one pass phrase did to an encrypted key.
  enum class PhraseResult { kOpened, kWrong, kFailed };
  // Asks for pass phrases until `open` opens the key with one (status
  // kKeyFileLoaded, true). A wrong one shows the invalid-key box; a
  // cancelled prompt or box gives kKeyFileCancelled, kFailed leaves status
  // as it was; both false.
  bool OpenWithPassphrase(const std::function<PhraseResult(const IKwByteString& phrase)>& open,
                          int32_t& status) const;
};

// PEM "RSA PRIVATE KEY" / "DSA PRIVATE KEY", plain or encrypted.
std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> ReadPemPrivateKey(ByteFileReader& file, bool rsa,
                                                                 const KeyFileUser& user, int32_t& status);

// "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----", cipher "none" or "3des-cbc".
std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> ReadSshComPrivateKey(ByteFileReader& file, const KeyFileUser& user,
                                                                    int32_t& status);

// Skips header lines (containing ":", or following a line that ends in
// "\") and leaves the first body line in `buffer`; its length, 0 at the
// end of the file.
int32_t SkipKeyFileHeaders(ByteFileReader& file, IKwMemBlock& buffer);

}  // namespace qvn
