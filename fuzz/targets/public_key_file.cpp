// A public-key file of any content (one-line OpenSSH form or RFC 4716
// block): the reader ends with a blob or a reason code, and a blob it
// gives is at least the key type it names.

#include <cstring>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "ssh/keys/public_key_file.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/codec/ssh_reader.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile file("id_key.pub");
  file.Write(data, size);
  IKwPublicKeyFile key;
  if (ReadPublicKeyFile(key, file.path())) {
    FUZZ_CHECK(key.blobLength > 4 && key.blobLength <= key.blob.size);
    // The blob's key type is the record's key type.
    SshReader reader(key.blob.data, size_t(key.blobLength));
    std::string type;
    if (reader.ReadString(type)) {
      FUZZ_CHECK(type.size() == size_t(key.keyType.length) &&
                 std::memcmp(type.data(), key.keyType.GetString(), type.size()) == 0);
    }
    // The public-key method sends this blob; its numbers are read like a
    // host key's.
    auto parsed = CreateHostKey(key.keyType.GetString());
    if (parsed) parsed->ReadBlob(key.blob.data, size_t(key.blobLength));
  }
  FreePublicKeyFile(key);
  return 0;
}
