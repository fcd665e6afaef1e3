/*
 * Measures a name up to its terminator, refuses an empty one before reading its ends, then tests
 * the ends, the single units and lastly the surrogates.
 */
#include "foundation/xml_names.h"

#include "platform/code_page.h"

namespace qvn {
namespace {

bool IsBlankOrControl(char16_t c) { return c <= 0x20; }

// Whether every surrogate has its partner; a lone one is written as U+FFFD.
bool SurrogatesPaired(const char16_t* text, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    // A high half and the low half after it are passed over together: D83D DE00 is accepted, while
    // either one alone, or the two reversed, gives false.
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (text[i] >= 0xD800 && text[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsReadableElementName(const char16_t* name) {
  const int32_t n = WideLength(name);
  if (n == 0) return false;
  if (name[0] == u'!' || name[0] == u'?' || name[0] == u'/') return false;
  if (name[n - 1] == u'/' || name[n - 1] == u'?') return false;
  for (int32_t i = 0; i < n; ++i) {
    if (IsBlankOrControl(name[i]) || name[i] == u'>') return false;
  }
  return SurrogatesPaired(name, n);
}

bool IsReadableAttributeName(const char16_t* name) {
  const int32_t n = WideLength(name);
  if (n == 0) return false;
  // Blanks are tested at the ends only, so "a b" passes.
  if (IsBlankOrControl(name[0]) || IsBlankOrControl(name[n - 1])) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (name[i] == u'=' || name[i] == u'>') return false;
  }
  return SurrogatesPaired(name, n);
}

}  // namespace qvn
