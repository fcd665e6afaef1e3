// The local addresses offered as bind addresses: loopback first, then in
// ascending numeric order (not text order: 10.x before 9.x would be wrong).

#include <gtest/gtest.h>

#include "platform/local_ipv4.h"

namespace qvn {
namespace {

uint32_t Ip(int a, int b, int c, int d) { return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d); }

TEST(LocalAddresses, LoopbackFirstThenAscendingNumbers) {
  std::vector<uint32_t> list = {Ip(192, 168, 1, 5), Ip(10, 0, 0, 2), Ip(127, 0, 0, 1), Ip(9, 1, 1, 1),
                                Ip(172, 16, 0, 1), Ip(10, 0, 0, 2), Ip(127, 0, 0, 2)};
  SortLocalAddresses(list);
  std::vector<uint32_t> expected = {Ip(127, 0, 0, 1), Ip(9, 1, 1, 1), Ip(10, 0, 0, 2), Ip(127, 0, 0, 2),
                                    Ip(172, 16, 0, 1), Ip(192, 168, 1, 5)};
  EXPECT_EQ(list, expected);
}

TEST(LocalAddresses, ThisMachineHasLoopbackFirstAndNoZeroAddress) {
  std::vector<uint32_t> list = LocalIpv4Addresses();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), Ip(127, 0, 0, 1));
  for (uint32_t a : list) EXPECT_NE(a, 0u);
}

}  // namespace
}  // namespace qvn
