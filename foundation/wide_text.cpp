/*
 * Copies, wipes and tests terminated texts; a copy takes its terminator along, and FreeWideText
 * needs it to know how much to wipe.
 */
#include "foundation/wide_text.h"

#include <cstring>

#include "platform/code_page.h"
#include "platform/secure_wipe.h"

namespace qvn {

char16_t* DuplicateWideString(const char16_t* text) {
  if (!text) return nullptr;
  int32_t n = WideLength(text);
  auto* copy = new char16_t[static_cast<size_t>(n) + 1];
  std::memcpy(copy, text, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
  return copy;
}

void FreeWideText(char16_t* text) {
  if (!text) return;
  SecureWipe(text, static_cast<size_t>(WideLength(text)) * sizeof(char16_t));
  delete[] text;
}

void FreeWideStringPair(IKwWideString* pair) {
  pair[1].FreeBuffer();
  pair[0].FreeBuffer();
}

// Signs and blanks fail as well: "007" gives true, "-5" gives false.
bool IsAllDigits(const char16_t* text) {
  if (!text || !*text) return false;
  for (; *text; ++text) {
    if (*text < u'0' || *text > u'9') return false;
  }
  return true;
}

}  // namespace qvn
