// UTF-8 <-> UTF-16 under the Windows calling rules. The expected units of
// the bad inputs are what Python's decoder gives with errors="replace"
// (the Unicode "maximal subpart" practice): one U+FFFD per maximal invalid
// prefix, never a failure.

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"

using namespace qvn;

namespace {

// Measures with a null destination, then converts into a string of exactly that size. The explicit
// length means that no terminator is counted. An empty result skips the second call, because a
// destination size of 0 would only measure again.
std::u16string ToWide(const std::string& bytes) {
  int32_t n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int32_t(bytes.size()), nullptr, 0);
  std::u16string out(size_t(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int32_t(bytes.size()), out.data(), n), n);
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  int32_t n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int32_t(text.size()), nullptr, 0);
  std::string out(size_t(n), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), int32_t(text.size()), out.data(), n), n);
  }
  return out;
}

}  // namespace

// The number of U+FFFD depends on where the sequence stops being possible. F0 9F 98 is a good
// beginning cut short, so it gives one; in E0 80 80 the first 80 may not follow E0, so each of the
// three bytes gives its own.
TEST(CodePage, BadUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {"ASCII", "abc", u"abc"},
      {"two bytes", "\xc3\xa9", u"\u00e9"},
      {"three bytes", "\xe2\x82\xac", u"\u20ac"},
      {"four bytes", "\xf0\x9f\x98\x80", u"\xd83d\xde00"},
      {"overlong two", "\xc0\x80", u"\xfffd\xfffd"},
      {"overlong three", "\xe0\x80\x80", u"\xfffd\xfffd\xfffd"},
      {"encoded surrogate", "\xed\xa0\x80", u"\xfffd\xfffd\xfffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", u"\xfffd\xfffd\xfffd\xfffd"},
      {"no such lead byte", "\xf5\x80", u"\xfffd\xfffd"},
      {"cut at the end", "a\xe2\x82", u"a\xfffd"},
      {"cut four bytes", "\xf0\x9f\x98", u"\xfffd"},
      {"lone continuation bytes", "\x80\xbf", u"\xfffd\xfffd"},
      {"FF", "\xff", u"\xfffd"},
      {"cut by ASCII", "\xe2\x82z", u"\xfffdz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToWide(c.bytes), c.units);
  }
}

// A high surrogate pairs only with the unit right after it. In D800 D83D DE00 the first is
// followed by another high, so it becomes EF BF BD, and the other two still join into F0 9F 98 80.
TEST(CodePage, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::u16string units;
    std::string bytes;
  };
  const Case cases[] = {
      {"pair", u"\xd83d\xde00", "\xf0\x9f\x98\x80"},
      {"high alone", u"a\xd800z", "a\xef\xbf\xbdz"},
      {"low alone", u"\xdc00", "\xef\xbf\xbd"},
      {"high at the end", u"a\xdbff", "a\xef\xbf\xbd"},
      {"reversed pair", u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"two highs then a low", u"\xd800\xd83d\xde00", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(c.units), c.bytes);
  }
}

TEST(CodePage, CallingRules) {
  char16_t wide[4];
  // -1 converts through the terminator and counts it.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, wide, 4), 3);
  EXPECT_EQ(wide[2], u'\0');
  // Too small a destination gives 0; none only measures.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcd", 4, wide, 3), 0);
  // The count is in UTF-16 units, not characters: U+1F600 needs a surrogate pair, so 2.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, nullptr, 0), 2);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", 0, wide, 4), 0);
  // A null source with a length fails with 0 instead of being read.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, wide, 4), 0);
  char bytes[4];
  // U+20AC takes three bytes, so two are too few; with -1 the terminator makes it 3 + 1 = 4.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", 1, bytes, 2), 0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20ac", -1, nullptr, 0), 4);
}
