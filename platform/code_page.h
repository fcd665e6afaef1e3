#pragma once
// Text conversion between 8-bit code pages and UTF-16, with the calling rules
// of the Windows functions the rest of the program was written against.
//
// On this platform the "ANSI" code page is UTF-8: CP_ACP, CP_THREAD_ACP and
// CP_UTF8 all convert UTF-8. Invalid input (bad UTF-8, lone surrogates) turns
// into U+FFFD instead of failing.
//
// Calling rules (as on Windows):
//   - srcLength < 0 converts up to and including the terminator, so the
//     count includes it;
//   - dstCapacity == 0 only measures: the result is the units/bytes needed;
//   - a destination that is too small gives 0 (nothing usable written);
//   - srcLength == 0 or an empty source pointer gives 0.

#include <cstdint>

namespace qvn {

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_THREAD_ACP = 3;
inline constexpr uint32_t CP_UTF8 = 65001;

// The code page that the system uses for 8-bit text: always CP_UTF8 here.
uint32_t GetACP();

int32_t MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* src, int32_t srcLength,
                            char16_t* dst, int32_t dstCapacity);

int32_t WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* src, int32_t srcLength,
                            char* dst, int32_t dstCapacity);

// Units before the terminator of a UTF-16 text; 0 for an empty pointer.
int32_t WideLength(const char16_t* text);

}  // namespace qvn
