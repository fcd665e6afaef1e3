/*
 * Runs _wtoi and _wtol over one table of UTF-16 texts, including null, stray signs and numbers
 * beyond 32 bits.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/wide_to_int.h"

using namespace qvn;

TEST(WideToInt, ParsesLikeTheRuntime) {
  struct Case {
    const char16_t* text;
    int32_t value;
  };
  // Reading stops at the first non-digit, so "12abc" gives 12; without a digit the result is 0.
  const Case cases[] = {
      {u"0", 0},
      {u"42", 42},
      {u"-17", -17},
      {u"+5", 5},
      {u" \t\r\n\v\f12", 12},
      {u"12abc", 12},
      {u"007", 7},
      {u"abc", 0},
      {u"", 0},
      {nullptr, 0},
      {u"-", 0},
      {u"+-1", 0},
      {u"- 1", 0},
      {u"1 2", 1},
      {u"\u00a012", 0},           // only ASCII white space is skipped
      {u"\uff11", 0},             // only ASCII digits count
      {u"2147483647", INT32_MAX},
      {u"2147483648", INT32_MAX},  // saturates, does not wrap
      {u"99999999999999999999999", INT32_MAX},
      {u"-2147483648", INT32_MIN},
      {u"-2147483649", INT32_MIN},
      {u"-99999999999999999999999", INT32_MIN},
      {u"00000000000000000000042", 42},
  };
  for (const Case& c : cases) {
    // Both must give the same 32-bit limits, even where long is wider.
    EXPECT_EQ(_wtoi(c.text), c.value);
    EXPECT_EQ(_wtol(c.text), c.value);
  }
}
