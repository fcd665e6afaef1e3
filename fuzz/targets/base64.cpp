// Base64 as the key files and known-hosts files hold it: any text decodes
// without running past it; a text split in two pieces (lines of a key file)
// decodes to the same bytes as in one piece; encoding then decoding gives
// the bytes back.
//
// Input: uint16 split point, then the text.

#include <cstring>
#include <string>

#include "foundation/base64.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  size_t split = input.TakeUint16();
  std::string text = input.TakeRestAsString();
  if (split > text.size()) split = text.size();
  const int32_t length = static_cast<int32_t>(text.size());

  std::string whole = text;
  int32_t wholeBytes = Base64Decode(whole.data(), nullptr, length);
  FUZZ_CHECK(wholeBytes >= -1 && wholeBytes <= length);

  std::string pieces = text;
  uint8_t state = 0;
  int32_t firstBytes = Base64Decode(pieces.data(), &state, static_cast<int32_t>(split));
  int32_t secondBytes = firstBytes < 0 ? -1
      : Base64Decode(pieces.data() + split, &state, length - static_cast<int32_t>(split));
  bool paddingInFirst = text.find('=') < split;
  if (wholeBytes >= 0 && firstBytes >= 0 && secondBytes >= 0 && !paddingInFirst) {
    FUZZ_CHECK(firstBytes + secondBytes == wholeBytes);
    FUZZ_CHECK(std::memcmp(whole.data(), pieces.data(), size_t(firstBytes)) == 0);
    FUZZ_CHECK(std::memcmp(whole.data() + firstBytes, pieces.data() + split, size_t(secondBytes)) == 0);
  }

  IKwByteString encoded;
  FUZZ_CHECK(Base64Encode(encoded, text.data(), length) == 1);
  FUZZ_CHECK(encoded.length == (length + 2) / 3 * 4);
  int32_t back = Base64Decode(encoded.buffer, nullptr, encoded.length);
  FUZZ_CHECK(back == length);
  FUZZ_CHECK(length == 0 || std::memcmp(encoded.buffer, text.data(), size_t(length)) == 0);
  return 0;
}
