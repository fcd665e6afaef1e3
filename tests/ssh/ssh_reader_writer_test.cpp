/*
 * Checks that the SSH wire reader gives back what the writer produced and refuses damaged input.
 * The writer fills a byte string and the reader walks it in the same order, since the format
 * carries no type tags to resynchronise on. After a refused read the reader is expected to stay
 * failed and to report nothing remaining.
 */
#include <gtest/gtest.h>

#include <string>

#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

TEST(SshReaderWriter, RoundTripOfEveryKind) {
  IKwByteString bytes;
  SshWriter w(bytes);
  w.PutByte(20);
  w.PutBool(true);
  w.PutUint32(0xDEADBEEF);
  w.PutUint64(0x0102030405060708ULL);
  w.PutString("ssh-userauth");
  const uint8_t mag[] = {0x00, 0x80, 0x01};
  w.PutMpintMagnitude(mag, sizeof(mag));

  SshReader r(bytes.buffer, static_cast<size_t>(bytes.length));
  uint8_t b = 0;
  bool flag = false;
  uint32_t u32 = 0;
  uint64_t u64 = 0;
  std::string s;
  const uint8_t* mp = nullptr;
  uint32_t mpLen = 0;
  ASSERT_TRUE(r.ReadByte(b) && r.ReadBool(flag) && r.ReadUint32(u32) && r.ReadUint64(u64) &&
              r.ReadString(s) && r.ReadString(mp, mpLen));
  EXPECT_EQ(b, 20);
  EXPECT_TRUE(flag);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(u64, 0x0102030405060708ULL);
  EXPECT_EQ(s, "ssh-userauth");
  ASSERT_EQ(mpLen, 3u);  // leading zero dropped, sign byte added for 0x80
  EXPECT_EQ(mp[0], 0);
  EXPECT_EQ(mp[1], 0x80);
  // The reads must use up exactly 1 + 1 + 4 + 8 + (4 + 12) + (4 + 3) = 37 bytes.
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(SshReaderWriter, TruncatedInputFailsAndStaysFailed) {
  // A string announcing 0xFFFFFFF0 bytes with only 2 present.
  const uint8_t bad[] = {0xFF, 0xFF, 0xFF, 0xF0, 'a', 'b'};
  SshReader r(bad, sizeof(bad));
  std::string_view s;
  EXPECT_FALSE(r.ReadString(s));
  uint8_t b;
  EXPECT_FALSE(r.ReadByte(b));  // sticky
  EXPECT_FALSE(r.ok());
  // 'a' and 'b' were not consumed, yet a failed reader reports nothing left.
  EXPECT_EQ(r.Remaining(), 0u);

  const uint8_t three[] = {1, 2, 3};
  SshReader r2(three, sizeof(three));
  uint32_t v;
  EXPECT_FALSE(r2.ReadUint32(v));
}

// Text that goes on as a C string: a zero byte anywhere in it fails the
// read (and the reader), so "127.0.0.1\0x" never stands for "127.0.0.1".
TEST(SshReaderWriter, CStringRefusesZeroBytesInside) {
  struct Case {
    const char* name;
    std::string wire;
    bool ok;
    std::string text;
  };
  // Sizes are passed explicitly because the texts hold zero bytes: 13 is the 4-byte length plus 9
  // characters. The literal is split after \x09 because the hex escape would otherwise swallow the
  // digit 1.
  const Case cases[] = {
      {"plain", std::string("\0\0\0\x09" "127.0.0.1", 13), true, "127.0.0.1"},
      {"empty", std::string("\0\0\0\0", 4), true, ""},
      {"zero inside", std::string("\0\0\0\x0b" "127.0.0.1\0x", 15), false, ""},
      {"zero first", std::string("\0\0\0\x02\0a", 6), false, ""},
      {"zero last", std::string("\0\0\0\x02" "a\0", 6), false, ""},
      {"length past the end", std::string("\0\0\0\x05" "abc", 7), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SshReader r(c.wire.data(), c.wire.size());
    std::string_view text;
    EXPECT_EQ(r.ReadCString(text), c.ok);
    EXPECT_EQ(r.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    }
    // Holds for both outcomes: an accepted text uses up the input, and a refused one fails the
    // reader.
    EXPECT_EQ(r.Remaining(), 0u);
  }
}
