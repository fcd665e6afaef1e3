// A PEM (RSA, DSA; plain, DES-EDE3-CBC or AES-128-CBC) or SSH.com private-
// key file of any content: the reader ends with a key or a reason code,
// asks for a pass phrase only as long as the user answers, and a key it
// gives signs (or says it cannot) and survives its Login Agent blob.

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/key_file_answers.h"
#include "fuzz/support/private_key_checks.h"
#include "ssh/keys/private_key_file.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file("id_key");
  file.Write(data, size);
  IKwPrivateKeyFile holder;
  fuzz::KeyFileAnswers answers;
  bool loaded = LoadPrivateKeyFile(holder, fuzz::KeyFileAnswers::Passphrase, fuzz::KeyFileAnswers::Message,
                                   &answers, file.path());
  if (loaded) {
    FUZZ_CHECK(holder.key && holder.status == kKeyFileLoaded);
    fuzz::CheckLoadedPrivateKey(*holder.key);
  } else {
    FUZZ_CHECK(!holder.key && (holder.status == kKeyFileUnknownFormat || holder.status == kKeyFileInvalidData ||
                               holder.status == kKeyFileCancelled || holder.status == kKeyFileCannotOpen));
  }
  return 0;
}
