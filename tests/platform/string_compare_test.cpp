#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "platform/string_compare.h"

using namespace qvn;

TEST(StringCompare, PinnedOrder) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int cmp;   // lstrcmpW
    int icmp;  // lstrcmpiW
  };
  const Case cases[] = {
      {u"apple", u"apple", 0, 0},
      {u"apple", u"Apple", -1, 0},   // same letters: the small letter first
      {u"Apple", u"banana", -1, -1}, // case does not decide before the letters do
      {u"apple", u"Banana", -1, -1},
      {u"Zebra", u"apple", 1, 1},
      {u"ab", u"abc", -1, -1},
      {u"", u"a", -1, -1},
      {nullptr, u"", 0, 0},          // an empty pointer is the empty text
      {nullptr, u"a", -1, -1},
      {u"aB", u"Ab", -1, 0},         // the first unit that differs decides
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", -1, 0},  // Latin-1
      {u"\u0142", u"\u0141", -1, 0},                // Latin Extended-A (odd pairs)
      {u"\u0101", u"\u0100", -1, 0},                // Latin Extended-A (even pairs)
      {u"\u00ff", u"\u0178", -1, 0},                // y with diaeresis
      {u"\u03c9", u"\u03a9", -1, 0},                // Greek
      {u"\u0434", u"\u0414", -1, 0},                // Cyrillic
      {u"\u0451", u"\u0401", -1, 0},
      {u"\u00df", u"SS", 1, 1},                     // no multi-letter folding
      {u"\u00d7", u"\u00f7", -1, -1},               // signs are not letters
      {u"a\U0001F600", u"a\U0001F601", -1, -1},     // code points, not units
      {u"\U0001F600", u"\uffff", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.cmp) << (c.a ? (const void*)c.a : nullptr);
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.icmp);
    EXPECT_EQ(lstrcmpiW(c.b, c.a), -c.icmp);
  }
}

TEST(StringCompare, ExactOnlyForIdenticalTexts) {
  // lstrcmpW gives 0 only for the same units: attribute and element names
  // rely on that.
  for (const char16_t* t : {u"Host", u"host", u"HOST", u"Hos", u"Hostt"}) {
    EXPECT_EQ(lstrcmpW(t, u"Host") == 0, std::u16string(t) == u"Host");
  }
}
