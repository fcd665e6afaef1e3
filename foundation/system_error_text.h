#pragma once
// The text of a Windows or Winsock error code, for messages and log lines.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

// Code 0: false, out untouched. Otherwise out becomes the code's text, with
// " (0x%08x)" of the code appended when appendCode is set; a code without a
// text gives "Error Code: 0x%08x". True when out is not empty.
bool FormatSystemError(IKwWideString& out, uint32_t code, bool appendCode);

}  // namespace qvn
