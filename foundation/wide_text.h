#pragma once
// Small helpers over plain NUL-terminated UTF-16 texts.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

// A heap copy of exactly length + 1 units, freed by the caller with
// FreeWideText; an empty pointer for an empty pointer.
char16_t* DuplicateWideString(const char16_t* text);
// Frees a text from DuplicateWideString. The units are wiped first: these
// copies carry passwords and prompt answers as often as names.
void FreeWideText(char16_t* text);

// Releases the pair of adjacent key-file names of the session settings:
// the second record's buffer first, then the first's.
void FreeWideStringPair(IKwWideString* pair);

// True for a non-empty text made of "0" to "9" only.
bool IsAllDigits(const char16_t* text);

}  // namespace qvn
