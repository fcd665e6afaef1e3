#pragma once
// Conversions between the engine's 8-bit texts (the ANSI code page, UTF-8
// here) and the window's UTF-16 texts, and printf-style formatting of the
// window's texts.

#include <cstdint>
#include <string>

namespace qvn {

std::u16string FromAnsi(const char* text);
std::string ToAnsi(const std::u16string& text);
// snprintf of a format with one int argument, as UTF-16.
std::u16string FormatInt(const char* format, int32_t value);
// A string-table text; empty when the table has none.
std::u16string StringResource(uint32_t id);

}  // namespace qvn
