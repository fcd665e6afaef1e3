#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) for host keys and key files.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

// Replaces out by the Base64 text of the bytes, without line breaks.
// Returns 1 (0 only for an input whose text would not fit a record).
int Base64Encode(IKwByteString& out, const void* bytes, int32_t length);

// Decodes length bytes of text in place (the output never overtakes the
// input) and returns the number of bytes decoded, or -1 at the first byte
// outside the alphabet (the bytes decoded before it are in the buffer).
// Blanks and control bytes are skipped; "=" ends the input.
//
// state carries a partly decoded quantum between calls (its top two bits
// count the characters already taken, the low bits hold the bits carried
// over), so a text split over several lines decodes line by line with one
// state that starts at 0. Without a state the text is decoded on its own.
int32_t Base64Decode(char* text, uint8_t* state, int32_t length);

}  // namespace qvn
