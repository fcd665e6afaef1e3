// SSH1 key blobs as the Login Agent keeps them and the SSH1 key file holds
// them: the public part (file form n, e, comment; or the id form bits, e,
// n), then the private part d, u, p, q. Any bytes are refused or give a
// consistent key whose secret blob reads back; a challenge of any length
// is answered or refused without running past it.
//
// Input: flags (bit 0: file form), uint16 length and the challenge, then
// the blob.

#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/keys/ssh1_key_codec.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  bool fileForm = (input.TakeByte() & 1) != 0;
  std::vector<uint8_t> challenge = input.TakeBytes(input.TakeUint16());
  std::vector<uint8_t> blob = input.TakeRest();

  IKwSsh1PrivateKeyFile file;
  int32_t used = ParseSsh1PublicKey(blob.size(), blob.data(), file, fileForm);
  if (used < 0) return 0;
  FUZZ_CHECK(size_t(used) <= blob.size() && file.key);
  std::vector<uint8_t> rest(blob.begin() + used, blob.end());
  int32_t privateUsed = ParseSsh1PrivateKey(rest.size(), rest.data(), file);
  if (privateUsed < 0) return 0;
  FUZZ_CHECK(size_t(privateUsed) <= rest.size());

  Ssh1ChallengeResponse answer;
  ComputeSsh1ChallengeResponse(challenge.data(), challenge.size(), file, answer);

  IKwMemBlock id, secret;
  int32_t idLength = EncodeSsh1PublicKeyBlob(file.key.get(), id);
  int32_t secretLength = EncodeSsh1PrivateKeyBlob(file.key.get(), secret);
  FUZZ_CHECK(idLength > 0 && secretLength > 0);
  IKwSsh1PrivateKeyFile again;
  FUZZ_CHECK(ParseSsh1PublicKey(size_t(idLength), id.data, again, false) == idLength);
  FUZZ_CHECK(ParseSsh1PrivateKey(size_t(secretLength), secret.data, again) == secretLength);
  return 0;
}
