#pragma once
// The texts of the Windows and Winsock error codes that the program stores
// and shows (platform/win_error.h), standing in for the system's message
// table. The texts are this program's own; each is one sentence without a
// line break.

#include <cstdint>

namespace qvn {

// The text of a code, or an empty pointer when the table has none.
const char16_t* SystemMessageText(uint32_t code);

}  // namespace qvn
