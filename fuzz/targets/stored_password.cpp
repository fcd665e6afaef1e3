// Scrambled passwords as profiles and the options file store them (hex
// text of Blowfish-CBC units): any stored text deciphers to a password or
// to nothing (never noise, never past its end), and any password comes
// back from its scrambled hex text unchanged.
//
// Input: uint16 length and the stored text (UTF-16 units, low byte first),
// then a password (the same form).

#include <cstring>

#include "foundation/hex_text.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "fuzz/support/wide_input.h"
#include "ssh/settings/stored_password.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  const char* pass = kDefaultStoredPasswordPassPhrase;
  const size_t passLength = sizeof(kDefaultStoredPasswordPassPhrase) - 1;

  // The file's text, as the readers take it: hex digits, then the units.
  IKwWideString stored;
  std::vector<uint8_t> storedBytes = input.TakeBytes(input.TakeUint16());
  fuzz::AssignUnits(stored, storedBytes.data(), storedBytes.size());
  HexDecodeWide(stored);
  if (!ScrambleStoredPassword(stored, false, pass, passLength)) FUZZ_CHECK(stored.length == 0);

  // Any password without zero units survives the way to the file and back.
  IKwWideString password;
  const std::string passwordBytes = input.TakeRestAsString();
  fuzz::AssignUnits(password, passwordBytes.data(), passwordBytes.size());
  password.SetLength(-1);
  IKwWideString round;
  round.CopyFrom(password);
  FUZZ_CHECK(ScrambleStoredPassword(round, true, pass, passLength));
  HexEncodeWide(round);
  HexDecodeWide(round);
  FUZZ_CHECK(ScrambleStoredPassword(round, false, pass, passLength));
  FUZZ_CHECK(round.length == password.length);
  FUZZ_CHECK(password.length == 0 || std::memcmp(round.buffer, password.buffer, size_t(password.length) * 2) == 0);
  return 0;
}
