#pragma once
// LoadStringW over the program's string table: copies at most bufferMax - 1
// units of the text and a terminator, and returns the units copied (0 for an
// unknown id or a buffer of no size).

#include <cstdint>

namespace qvn {

int32_t LoadStringW(uint32_t id, char16_t* buffer, int32_t bufferMax);

}  // namespace qvn
