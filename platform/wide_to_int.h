#pragma once
// _wtoi and _wtol as the Windows C runtime gives them (long is 32 bits
// there, so both give a signed 32-bit value). Pinned rule:
//   - leading white space (blank, TAB, LF, VT, FF, CR) is skipped;
//   - then one optional "+" or "-";
//   - then the ASCII digits "0" to "9"; conversion stops at the first other
//     unit, and a text without digits gives 0;
//   - a value outside the 32-bit range saturates to INT32_MAX or INT32_MIN,
//     as the runtime does (it does not wrap);
//   - an empty pointer gives 0.

#include <cstdint>

namespace qvn {

int32_t _wtoi(const char16_t* text);
int32_t _wtol(const char16_t* text);

}  // namespace qvn
