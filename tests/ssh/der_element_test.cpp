/*
 * Feeds hand-written byte strings to the DER header readers and checks both the result and the
 * place where reading ends. A table drives ReadDerElement through an SshReader: an accepted
 * element must give its tag number, its length and a value that ends with the input. The second
 * test checks SkipDerKeyHeader, which must step over the outer sequence header and the version and
 * return what is left of the sequence.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ssh/keys/der_element.h"

using namespace qvn;

namespace {

struct DerCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool ok;
  uint32_t tag;
  size_t length;
};

}  // namespace

TEST(DerElement, ReadsOrRefusesEachHeaderForm) {
  // In the two-byte tag case 0x1F announces a longer tag number, and 0x81 0x05 gives 1 * 128 + 5 =
  // 133. Five length bytes are refused even though they would only say 1.
  const DerCase cases[] = {
      {"short form", {0x02, 0x01, 0x05}, true, 2, 1},
      {"long form, one length byte", {0x04, 0x81, 0x02, 0xAA, 0xBB}, true, 4, 2},
      {"long form, two length bytes", {0x04, 0x82, 0x00, 0x01, 0xAA}, true, 4, 1},
      {"two-byte tag number", {0x1F, 0x81, 0x05, 0x01, 0x00}, true, 133, 1},
      {"indefinite length", {0x30, 0x80, 0x02, 0x01, 0x00, 0x00, 0x00}, false, 0, 0},
      {"five length bytes", {0x04, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 0xAA}, false, 0, 0},
      // Read as a signed number this length would be negative.
      {"length with the top bit set", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, false, 0, 0},
      {"value longer than the data", {0x02, 0x03, 0x01, 0x02}, false, 0, 0},
      {"length bytes missing", {0x02, 0x82, 0x01}, false, 0, 0},
      {"tag number running past the data", {0x1F, 0x81, 0x82}, false, 0, 0},
      {"tag number over 32 bits", {0x1F, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}, false, 0, 0},
      {"nothing", {}, false, 0, 0},
  };
  for (const DerCase& c : cases) {
    SshReader cursor(c.bytes.data(), c.bytes.size());
    DerElement element;
    ASSERT_EQ(ReadDerElement(cursor, element), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(element.tagNumber, c.tag) << c.name;
    EXPECT_EQ(element.length, c.length) << c.name;
    // Each accepted input ends with its value, so this pins the start of the value as well as its
    // length.
    EXPECT_EQ(element.value + element.length, c.bytes.data() + c.bytes.size()) << c.name;
    EXPECT_EQ(cursor.Remaining(), 0u) << c.name;
  }
}

TEST(DerElement, KeyHeaderNeedsAFittingSequenceAndVersionZero) {
  // SEQUENCE { INTEGER 0, INTEGER 7 } followed by two bytes of block padding.
  const std::vector<uint8_t> good = {0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x07, 0x02, 0x02};
  const uint8_t* body = nullptr;
  size_t bodyLength = 0;
  ASSERT_TRUE(SkipDerKeyHeader(good.data(), good.size(), body, bodyLength));
  // The body starts after 2 bytes of sequence header and 3 bytes of INTEGER 0. Its length is 6 - 3
  // = 3, taken from the sequence and not from the 10 input bytes, so the padding stays outside.
  EXPECT_EQ(body, good.data() + 5);
  EXPECT_EQ(bodyLength, 3u);

  const std::vector<std::vector<uint8_t>> bad = {
      {0x31, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x07},  // a SET
      {0x30, 0x07, 0x02, 0x01, 0x00, 0x02, 0x01, 0x07},  // runs past the data
      {0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x07},  // version 1
      {0x30, 0x07, 0x02, 0x02, 0x00, 0x00, 0x02, 0x01, 0x07},  // version of length 2
  };
  for (const auto& b : bad) EXPECT_FALSE(SkipDerKeyHeader(b.data(), b.size(), body, bodyLength));
}
