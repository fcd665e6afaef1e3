/*
 * Converts text both ways one code point at a time and wipes wx strings. Both functions that
 * produce UTF-16 go through EachUtf16Unit, so they split pairs and replace invalid values alike.
 */
#include "ui/wx_text.h"

namespace qvn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Calls put(unit) for each UTF-16 unit of the wx text.
template <class Put>
void EachUtf16Unit(const wxString& text, Put put) {
  for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
    char32_t c = static_cast<char32_t>(static_cast<wxUniChar>(*it).GetValue());
    if (c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) c = kReplacement;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200, give
      // 0xDE00.
      c -= 0x10000;
      put(static_cast<char16_t>(0xD800 + (c >> 10)));
      put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
}

}  // namespace

wxString ToWxString(const char16_t* text, int32_t n) {
  wxString out;
  if (!text) return out;
  if (n < 0) {
    n = 0;
    while (text[n]) ++n;
  }
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    char32_t u = text[i];
    // The check against n keeps the look-ahead inside the given length; a pair cut off there ends
    // in U+FFFD.
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      u = 0x10000 + ((u - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      u = kReplacement;
    }
    out.append(1, wxUniChar(static_cast<wxUint32>(u)));
  }
  return out;
}

std::u16string ToU16String(const wxString& text) {
  std::u16string out;
  out.reserve(text.length());
  EachUtf16Unit(text, [&](char16_t u) { out.push_back(u); });
  return out;
}

// The first pass only counts, so the buffer is requested once at its full size and the second pass
// writes straight into it, with no temporary string holding the text.
void AssignFromWx(IKwWideString& out, const wxString& text) {
  int32_t units = 0;
  EachUtf16Unit(text, [&](char16_t) { ++units; });
  char16_t* dst = out.GetBuffer(units);
  int32_t i = 0;
  EachUtf16Unit(text, [&](char16_t u) { dst[i++] = u; });
  out.SetLength(units);
}

void WipeWxString(wxString& text) {
  // Clearing alone would drop the length but could leave the characters in memory, so they are
  // overwritten first.
  for (wxString::iterator it = text.begin(); it != text.end(); ++it) *it = wxUniChar(0);
  text.clear();
}

}  // namespace qvn
