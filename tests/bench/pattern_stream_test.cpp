// The benchmark's byte check: a tunnel that damages the stream in any of the
// usual ways must fail, at the offset of the first wrong byte.

#include "bench/pattern_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "bench/bench_protocol.h"

namespace qvn::bench {
namespace {

std::vector<uint8_t> Make(uint64_t seed, size_t n) {
  std::vector<uint8_t> v(n);
  PatternStream(seed).Fill(v.data(), n);
  return v;
}

// Checks v in pieces of the given sizes (repeated), as a socket delivers it.
PatternStream CheckInPieces(uint64_t seed, const std::vector<uint8_t>& v, std::vector<size_t> pieces) {
  PatternStream s(seed);
  size_t at = 0;
  for (size_t i = 0; at < v.size(); ++i) {
    size_t n = std::min(pieces[i % pieces.size()], v.size() - at);
    s.Check(v.data() + at, n);
    at += n;
  }
  return s;
}

TEST(PatternStreamTest, SameStreamHoweverItIsCut) {
  const size_t n = 200000;  // crosses the internal table more than twice
  std::vector<uint8_t> whole = Make(42, n);
  for (std::vector<size_t> cuts : {std::vector<size_t>{1}, {3, 5, 7}, {8}, {4093, 13, 65536}}) {
    std::vector<uint8_t> pieces(n);
    PatternStream s(42);
    for (size_t at = 0, i = 0; at < n; ++i) {
      size_t k = std::min(cuts[i % cuts.size()], n - at);
      s.Fill(pieces.data() + at, k);
      at += k;
    }
    EXPECT_EQ(pieces, whole) << "cut into pieces of " << cuts[0];
    PatternStream c = CheckInPieces(42, whole, cuts);
    EXPECT_TRUE(c.ok());
    EXPECT_EQ(c.position(), n);
  }
}

TEST(PatternStreamTest, EveryKindOfDamageFailsAtTheFirstWrongByte) {
  const size_t n = 300000;
  const std::vector<uint8_t> good = Make(7, n);
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t firstWrong;  // a damaged byte may happen to hold the right value: within its word
  };
  std::vector<Damage> cases;
  {
    auto v = good;
    v[123457] ^= 0x01;
    cases.push_back({"one flipped bit", v, 123456});
  }
  {
    auto v = good;  // two whole 8-byte words swapped
    std::swap_ranges(v.begin() + 80000, v.begin() + 80008, v.begin() + 80008);
    cases.push_back({"swapped words", v, 80000});
  }
  {
    auto v = good;  // one byte lost: everything after it is shifted
    v.erase(v.begin() + 5001);
    v.push_back(0);
    cases.push_back({"lost byte", v, 5000});
  }
  {
    auto v = good;  // a 64 KiB block delivered twice (the table repeats every 64 KiB)
    std::copy(good.begin() + 65536, good.begin() + 131072, v.begin() + 131072);
    cases.push_back({"repeated block", v, 131072});
  }
  {
    auto v = Make(8, n);
    cases.push_back({"another connection's bytes", v, 0});
  }
  for (const auto& d : cases) {
    for (std::vector<size_t> cuts : {std::vector<size_t>{n}, {1, 4095}, {16384}}) {
      PatternStream c = CheckInPieces(7, d.bytes, cuts);
      EXPECT_FALSE(c.ok()) << d.what;
      EXPECT_GE(c.mismatch(), d.firstWrong) << d.what;
      EXPECT_LT(c.mismatch(), d.firstWrong + 8) << d.what;
      EXPECT_EQ(c.position(), n) << d.what;
    }
  }
}

TEST(BenchProtocolTest, RequestRoundTripAndRefusals) {
  Request r;
  r.mode = Mode::kEcho;
  r.length = 0x0102030405060708ull;
  r.seed = 99;
  uint8_t b[Request::kSize];
  r.Encode(b);
  Request back;
  ASSERT_TRUE(back.Decode(b));
  EXPECT_EQ(back.mode, Mode::kEcho);
  EXPECT_EQ(back.length, r.length);
  EXPECT_EQ(back.seed, 99u);
  uint8_t bad[Request::kSize];
  std::copy(b, b + sizeof(b), bad);
  bad[0] = 'X';
  EXPECT_FALSE(back.Decode(bad));
  for (uint32_t mode : {0u, 6u, 0xFFFFFFFFu}) {
    std::copy(b, b + sizeof(b), bad);
    PutLe32(bad + 4, mode);
    EXPECT_FALSE(back.Decode(bad)) << mode;
  }
}

}  // namespace
}  // namespace qvn::bench
