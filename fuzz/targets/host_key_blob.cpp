// The server's host-key blob K_S and its signature over the exchange hash,
// for "ssh-rsa" and "ssh-dss": any blob is refused or taken, a taken key
// writes a blob that reads back to the same key, and any signature blob is
// checked without running past it.
//
// Input: flags (bit 0: ssh-dss), uint16 length and the key blob, uint16
// length and the signature blob, then the signed data.

#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/algorithms/ssh2_host_key.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const char* name = (input.TakeByte() & 1) ? "ssh-dss" : "ssh-rsa";
  std::vector<uint8_t> blob = input.TakeBytes(input.TakeUint16());
  std::vector<uint8_t> signature = input.TakeBytes(input.TakeUint16());
  std::vector<uint8_t> hash = input.TakeRest();

  auto key = CreateHostKey(name);
  FUZZ_CHECK(key != nullptr);
  key->VerifySignature(signature.data(), signature.size(), hash.data(), hash.size());
  if (key->ReadBlob(blob.data(), blob.size()) != 1) return 0;

  IKwMemBlock written;
  int32_t writtenLength = 0;
  const char* writtenName = nullptr;
  FUZZ_CHECK(key->WriteBlob(written, writtenLength, writtenName) == 1 && writtenLength > 0);
  auto again = CreateHostKey(name);
  FUZZ_CHECK(again->ReadBlob(written.data, size_t(writtenLength)) == 1);
  IKwMemBlock rewritten;
  int32_t rewrittenLength = 0;
  FUZZ_CHECK(again->WriteBlob(rewritten, rewrittenLength, writtenName) == 1);
  FUZZ_CHECK(rewrittenLength == writtenLength && std::memcmp(written.data, rewritten.data, size_t(writtenLength)) == 0);

  IKwByteString fingerprint;
  FormatMd5FingerprintOf(fingerprint, written.data, size_t(writtenLength));
  FUZZ_CHECK(fingerprint.length == kMd5FingerprintLength);
  key->VerifySignature(signature.data(), signature.size(), hash.data(), hash.size());
  return 0;
}
