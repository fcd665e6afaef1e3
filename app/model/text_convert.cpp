/*
 * Wraps the engine's string classes so that callers deal only in standard strings, with GetACP
 * choosing the 8-bit code page in both directions.
 */
#include "app/model/text_convert.h"

#include <cstdio>

#include "foundation/byte_string.h"
#include "foundation/wide_string.h"
#include "platform/code_page.h"

namespace qvn {

std::u16string FromAnsi(const char* text) {
  IKwWideString wide;
  // Null text skips the conversion and gives an empty string.
  if (text) wide.AssignMultiByteString(text, GetACP());
  return std::u16string(wide.GetString(), size_t(wide.length));
}

std::string ToAnsi(const std::u16string& text) {
  IKwByteString bytes;
  bytes.AppendWideString(text.c_str(), GetACP());
  return std::string(bytes.GetString(), size_t(bytes.length));
}

std::u16string FormatInt(const char* format, int32_t value) {
  char buffer[256];
  // A result longer than 255 characters is cut to fit.
  std::snprintf(buffer, sizeof(buffer), format, value);
  return FromAnsi(buffer);
}

std::u16string StringResource(uint32_t id) {
  IKwWideString text;
  return text.LoadString(id);
}

}  // namespace qvn
