/*
 * Orders UTF-16 texts by walking both in step, one code point at a time, and comparing the folded
 * values. lstrcmpW makes a second, unfolded pass only when the first finds no difference.
 */
#include "platform/string_compare.h"

namespace qvn {
namespace {

// Reads one code point; a lone surrogate stands for itself.
char32_t Next(const char16_t*& p) {
  char32_t c = *p++;
  if (c >= 0xD800 && c <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
    // A pair such as D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
  }
  return c;
}

int Sign(long long d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

int CompareFolded(const char16_t* a, const char16_t* b) {
  static const char16_t kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  for (;;) {
    // The text that ends first sorts first: "ab" against "abc" gives 0 - 1, so -1.
    if (!*a || !*b) return Sign(static_cast<long long>(*a != 0) - (*b != 0));
    char32_t ca = FoldCase(Next(a));
    char32_t cb = FoldCase(Next(b));
    if (ca != cb) return Sign(static_cast<long long>(ca) - static_cast<long long>(cb));
  }
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 32;                      // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                                       // Latin Extended-A
    // These have no one-to-one partner inside this block.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // In these two runs capitals are odd (0x139 to 0x13A); elsewhere they are even (0x100 to
    // 0x101).
    bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddPairs) return (c % 2 == 1) ? c + 1 : c;
    if (c == 0x178) return 0xFF;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;           // Greek
  if (c >= 0x410 && c <= 0x42F) return c + 32;                          // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

int lstrcmpiW(const char16_t* a, const char16_t* b) { return CompareFolded(a, b); }

int lstrcmpW(const char16_t* a, const char16_t* b) {
  int folded = CompareFolded(a, b);
  if (folded != 0) return folded;
  static const char16_t kEmpty[1] = {0};
  if (!a) a = kEmpty;
  if (!b) b = kEmpty;
  while (*a && *b) {
    char32_t ca = Next(a);
    char32_t cb = Next(b);
    // The folded texts are equal here, so one of the two is the small letter, the one that folds
    // to itself.
    if (ca != cb) return FoldCase(ca) == ca ? -1 : 1;  // the small letter first
  }
  return 0;
}

}  // namespace qvn
