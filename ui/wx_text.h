#pragma once
// The bridge between the program's UTF-16 text (char16_t, IKwWideString) and
// wxString, whose characters are UTF-32 wchar_t on this platform. Nothing goes
// through an 8-bit form on the way, so an answer that carries a secret leaves
// no unwiped copy behind. Surrogate pairs become one character; a lone
// surrogate (from either side) becomes U+FFFD.

#include <cstdint>
#include <string>

#include <wx/string.h>

#include "foundation/wide_string.h"

namespace qvn {

// An empty pointer gives the empty text; n < 0 reads up to the terminator.
wxString ToWxString(const char16_t* text, int32_t n = -1);
inline wxString ToWxString(const IKwWideString& text) { return ToWxString(text.GetString(), text.length); }
inline wxString ToWxString(const std::u16string& text) {
  return ToWxString(text.c_str(), static_cast<int32_t>(text.size()));
}

// The UTF-16 form of a wx text.
std::u16string ToU16String(const wxString& text);

// out becomes the UTF-16 form of text (growing exactly, as IKwWideString does).
void AssignFromWx(IKwWideString& out, const wxString& text);

// Overwrites every character of a wx text that held a secret, then empties it.
void WipeWxString(wxString& text);

}  // namespace qvn
