// Cutting ":port" off a host text, the local addresses as dotted texts, and
// a profile's name split into its folders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/local_ip_list.h"
#include "foundation/port_suffix.h"
#include "foundation/profile_path.h"

namespace qvn {
namespace {

TEST(PortSuffix, CutsAtTheLastColon) {
  struct Case {
    const char16_t* in;
    int32_t port;
    const char16_t* rest;
  };
  // A colon is cut off even when no number follows: "intranet:" and "intranet" both give port 0
  // and the same rest. The number may have leading blanks and a sign, ends at the first other
  // character ("80x" is 80), and stops at the largest int32_t instead of wrapping.
  const Case cases[] = {
      {u"intranet:8080", 8080, u"intranet"},
      {u"intranet", 0, u"intranet"},
      {u"intranet:", 0, u"intranet"},
      {u"h: -3", -3, u"h"},
      {u"a:b:22", 22, u"a:b"},
      {u"h:80x", 80, u"h"},
      {u":443", 443, u""},
      {u"h:99999999999", 2147483647, u"h"},
      {u"", 0, u""},
  };
  for (const Case& c : cases) {
    IKwWideString text(c.in);
    EXPECT_EQ(SplitPortSuffix(text), c.port) << std::string(c.in, c.in + std::char_traits<char16_t>::length(c.in));
    EXPECT_EQ(std::u16string(text.GetString()), c.rest);
  }
}

TEST(LocalIpList, DottedTextsLoopbackFirst) {
  char16_t text[16];
  // The highest byte comes first: C0 A8 01 05 is 192.168.1.5.
  FormatDottedAddress(0xC0A80105, text);
  EXPECT_EQ(std::u16string(text), u"192.168.1.5");
  FormatDottedAddress(0xFFFFFFFF, text);
  EXPECT_EQ(std::u16string(text), u"255.255.255.255");
  IKwStringArray list;
  // The list is replaced, not extended, so this entry must not stay ahead of the loopback address.
  list.Add(u"stale");
  ListLocalIpAddresses(list);
  ASSERT_GE(list.count, 1);
  EXPECT_EQ(std::u16string(list[0]), u"127.0.0.1");
}

TEST(ProfilePath, SplitsAtEitherSeparatorAndDropsEmptyParts) {
  using Parts = std::vector<std::u16string>;
  EXPECT_EQ(SplitProfilePath(u"Work/Office"), (Parts{u"Work", u"Office"}));
  EXPECT_EQ(SplitProfilePath(u"Work\\Office"), (Parts{u"Work", u"Office"}));
  EXPECT_EQ(SplitProfilePath(u"//Work\\\\Sub/Office/"), (Parts{u"Work", u"Sub", u"Office"}));
  EXPECT_EQ(SplitProfilePath(u"Office"), (Parts{u"Office"}));
  // Separators alone give no parts, the same as a null path.
  EXPECT_TRUE(SplitProfilePath(u"/\\/").empty());
  EXPECT_TRUE(SplitProfilePath(nullptr).empty());
}

}  // namespace
}  // namespace qvn
