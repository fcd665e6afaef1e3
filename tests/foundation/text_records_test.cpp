#include <gtest/gtest.h>

#include "foundation/byte_string.h"
#include "foundation/string_array.h"
#include "foundation/wide_string.h"
#include "platform/code_page.h"

using namespace qvn;

TEST(WideString, ZeroRecordIsEmptyText) {
  IKwWideString s;
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetString()[0], 0);
  s.Append(nullptr);
  s.Append(u"");
  EXPECT_EQ(s.buffer, nullptr);
}

TEST(WideString, GrowthIsExact) {
  IKwWideString s(u"abcde");
  EXPECT_EQ(s.capacity, 5);
  s.AppendChars(u"xyz", 3);
  EXPECT_EQ(s.capacity, 8);
  EXPECT_EQ(s.length, 8);
  EXPECT_EQ(s.buffer[8], 0);
}

TEST(ByteString, WideRoundTripThroughUtf8) {
  IKwByteString b;
  EXPECT_EQ(b.AssignWide(u"h\u00e9\U0001F600", -1, CP_UTF8), 7);
  IKwWideString w;
  w.AssignMultiByte(b.buffer, b.length, CP_UTF8);
  EXPECT_EQ(std::u16string(w.GetString()), u"h\u00e9\U0001F600");
}

TEST(StringArray, SplitCommaListSkipsEmptyPieces) {
  IKwStringArray a;
  EXPECT_EQ(IKwStringArray::SplitCommaList(u",a,,b ,", a), 2);
  EXPECT_EQ(std::u16string(a[0]), u"a");
  EXPECT_EQ(std::u16string(a[1]), u"b ");
}
