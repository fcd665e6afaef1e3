// An SSH1 private-key file of any content, read whole and public part
// only: the reader ends with a key or a reason code and asks for a pass
// phrase only as long as the user answers.

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/key_file_answers.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/keys/ssh1_private_key_file.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file("identity");
  file.Write(data, size);
  for (bool publicOnly : {true, false}) {
    IKwSsh1PrivateKeyFile key;
    fuzz::KeyFileAnswers answers;
    bool loaded = ReadSsh1PrivateKeyFile(key, file.path(), fuzz::KeyFileAnswers::Passphrase,
                                         fuzz::KeyFileAnswers::Message, &answers, publicOnly);
    FUZZ_CHECK(!loaded || key.key);
    if (loaded && !publicOnly) {
      IKwMemBlock secret;
      FUZZ_CHECK(EncodeSsh1PrivateKeyBlob(key.key.get(), secret) > 0);
    }
    FreeSsh1PrivateKeyFile(key);
  }
  return 0;
}
