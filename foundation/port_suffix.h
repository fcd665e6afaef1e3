#pragma once
// Cutting a ":port" from the end of a "host:port" text the user typed.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

// Finds the last ':'. Without one the result is 0 and the text stays.
// Otherwise the result is the number after it, read as _wtoi reads it
// (leading blanks and a sign allowed, 0 without digits), and the text is
// cut at the ':'.
int32_t SplitPortSuffix(IKwWideString& text);

}  // namespace qvn
