// Hex text of scrambled passwords as profiles and the options file store
// it: decoding any text stays inside it, and encoding then decoding gives
// every unit back.

#include <cstring>

#include "foundation/hex_text.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/wide_input.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t units = size / 2;
  IKwWideString text;
  fuzz::AssignUnits(text, data, size);

  IKwWideString decoded;
  decoded.CopyFrom(text);
  HexDecodeWide(decoded);
  FUZZ_CHECK(decoded.length == static_cast<int32_t>(units / 4));

  IKwWideString round;
  round.CopyFrom(text);
  HexEncodeWide(round);
  FUZZ_CHECK(round.length == static_cast<int32_t>(units * 4));
  HexDecodeWide(round);
  FUZZ_CHECK(round.length == text.length);
  FUZZ_CHECK(units == 0 || std::memcmp(round.buffer, text.buffer, units * 2) == 0);

  for (size_t i = 0; i + 1 < size; i += 2) {
    HexPairToByte(static_cast<char>(data[i]), static_cast<char>(data[i + 1]));
  }
  return 0;
}
