#pragma once
// Hex text: the form in which settings files and profiles store scrambled
// passwords (four upper-case digits per UTF-16 unit, most significant digit
// first, zero units included), and the digit-pair decoders used by the
// key-file readers.

#include <cstdint>
#include <utility>

#include "foundation/wide_string.h"

namespace qvn {

// Replaces the text by its hex digits; gives the new text.
const char16_t* HexEncodeWide(IKwWideString& text);
// The reverse, in place: the text is cut to a multiple of four digits and
// each group becomes one unit; the length is the number of groups.
const char16_t* HexDecodeWide(IKwWideString& text);

// high * 16 + low. "0"-"9", "A"-"F" and "a"-"f" are digits; any other
// character counts with the low four bits of its code (no error).
uint8_t HexPairToByteW(char16_t high, char16_t low);
uint8_t HexPairToByte(char high, char low);

}  // namespace qvn
