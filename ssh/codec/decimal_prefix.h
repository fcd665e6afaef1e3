#pragma once
// ParseDecimalPrefix: the number at the start of a text, as the protocol
// version of an identification line ("2.0", "1.99") is read.

#include <cstdint>

namespace qvn {

// Digits only (the empty text included): *value is their number and the
// result points at the terminating NUL. Otherwise the leading digits give
// *value and the result points at the first other character. Null when no
// digit comes before another character, or when there are 16 digits or more
// (the number would not be exact any more), or for a null text.
const char* ParseDecimalPrefix(const char* text, uint64_t* value);

}  // namespace qvn
