#pragma once
// The eight character references that the XML reader understands and the
// writer produces. Any other reference is left as it is written.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

struct IKwXmlEntity {
  const char16_t* name;
  char16_t character;
};

extern const IKwXmlEntity kXmlEntities[8];

// Appends text to out with each of the eight characters written as "&",
// its entity name and ";".
void EscapeXmlText(const char16_t* text, int32_t length, IKwWideString& out);

// Normalises an attribute value read from a file, in place, and returns its
// new length; when the value shrank, a terminator follows it:
//   - each run of control units (below 0x20) becomes one blank;
//   - "&" name ";" with one of the eight names (any case) becomes its
//     character, which is not examined again ("&amp;lt;" gives "&lt;");
//     control units inside such a name are dropped unless they end it;
//   - any other reference, and an "&" without a later ";", stays as written;
//     a control unit that ends such a name and is not TAB, LF or CR becomes
//     a blank.
// So a value read holds no control unit other than TAB, LF and CR, which
// the writer escapes: it reads back as it was.
int32_t UnescapeXmlValue(char16_t* value, int32_t length);

}  // namespace qvn
