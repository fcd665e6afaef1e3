/*
 * Checks the hex and Base64 text conversions in both directions, with fixed vectors and, for
 * Base64, random bytes as well. The hex functions and the Base64 decoder overwrite the text they
 * are given, so the helpers build or copy a buffer for each call and cut the result by its length.
 * Base64 decoding is also run in pieces, where a state byte owned by the caller carries the
 * unfinished bits from one call to the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/base64.h"
#include "foundation/hex_text.h"
#include "foundation/wide_string.h"

using namespace qvn;

namespace {
// Uses the stored length rather than the terminator, so zero units inside the text are compared
// too.
std::u16string Text(const IKwWideString& s) { return std::u16string(s.GetString(), s.length); }

IKwWideString Wide(const std::u16string& units) {
  IKwWideString s;
  s.AppendChars(units.data(), static_cast<int32_t>(units.size()));
  return s;
}

// Takes the text by value because the decoder writes its bytes over the characters. The returned
// count says how much of the front is output; a negative count becomes a marker that can be
// compared like any other result.
std::string Decoded(std::string text, uint8_t* state = nullptr) {
  int32_t n = Base64Decode(text.data(), state, static_cast<int32_t>(text.size()));
  return n < 0 ? "<error>" : text.substr(0, static_cast<size_t>(n));
}
}  // namespace

TEST(HexText, EncodesEveryUnitAsFourDigits) {
  struct Case {
    std::u16string units;
    std::u16string digits;
  };
  const Case cases[] = {
      {std::u16string(u"A\0", 2), u"00410000"},
      {u"\u00e9", u"00E9"},
      {u"\uabcd\u1234", u"ABCD1234"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    IKwWideString s = Wide(c.units);
    EXPECT_EQ(std::u16string(HexEncodeWide(s)), c.digits);
    // The length counts digits after encoding: the two units of "A\0" become eight.
    EXPECT_EQ(s.length, static_cast<int32_t>(c.units.size() * 4));
    EXPECT_EQ(Text(s), c.digits);
    HexDecodeWide(s);
    EXPECT_EQ(Text(s), c.units);  // zero units included
  }
}

TEST(HexText, DecodeCutsToWholeGroupsAndTakesLowerCase) {
  // Seven digits hold one whole group, 0041; the remaining 004 is dropped without an error.
  IKwWideString seven(u"0041004");
  HexDecodeWide(seven);
  EXPECT_EQ(Text(seven), u"A");
  IKwWideString lower(u"00e9abcd");
  HexDecodeWide(lower);
  EXPECT_EQ(Text(lower), u"\u00e9\uabcd");
  IKwWideString none;
  HexDecodeWide(none);
  EXPECT_EQ(none.length, 0);
}

TEST(HexText, PairDecoders) {
  // G is 0x47, so its low four bits give 7 and the pair G0 gives 0x70; z is 0x7A and counts as A.
  // Bad digits are thus never reported, and a caller that cares has to check first.
  struct Case {
    char high;
    char low;
    uint8_t value;
  };
  // Characters that are not digits count with the low four bits of their code.
  for (Case c : {Case{'0', '0', 0x00}, Case{'F', 'f', 0xFF}, Case{'a', '9', 0xA9}, Case{'7', 'C', 0x7C},
                 Case{'G', '0', 0x70}, Case{'z', 'z', 0xAA}}) {
    EXPECT_EQ(HexPairToByte(c.high, c.low), c.value) << c.high << c.low;
    EXPECT_EQ(HexPairToByteW(static_cast<char16_t>(c.high), static_cast<char16_t>(c.low)), c.value);
  }
  EXPECT_EQ(HexPairToByteW(u'\u0131', u'1'), 0x11);  // only the low bits of the code
}

TEST(Base64, StandardVectors) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff\xbf", 3), "+/+/"},
  };
  for (const Case& c : cases) {
    // The old content must be replaced, not appended to.
    IKwByteString out("stale");
    EXPECT_EQ(Base64Encode(out, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), 1);
    EXPECT_EQ(std::string(out.GetString(), out.length), c.text);
    EXPECT_EQ(Decoded(c.text), c.bytes);
  }
}

TEST(Base64, RoundTripOfRandomBytes) {
  // A fixed seed gives the same bytes in each run, and the sizes cover all three remainders of a
  // division by three, hence each form of padding.
  std::mt19937 random(7);
  for (int size = 0; size < 200; ++size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(random()));
    IKwByteString out;
    Base64Encode(out, bytes.data(), size);
    ASSERT_EQ(Decoded(std::string(out.GetString(), out.length)), bytes) << size;
  }
}

TEST(Base64, DecodeSkipsBlanksStopsAtPaddingAndRejectsOthers) {
  EXPECT_EQ(Decoded("Zm9v\r\n YmFy\t"), "foobar");
  EXPECT_EQ(Decoded("Zm 9v\nYg =="), "foob");
  // Nothing after the padding is looked at, so even the asterisk, an error elsewhere, passes.
  EXPECT_EQ(Decoded("Zm8=ignored*"), "fo");
  EXPECT_EQ(Decoded("Zm*v"), "<error>");
  EXPECT_EQ(Decoded("Zm9v-"), "<error>");  // URL-safe letters are not in the alphabet
  EXPECT_EQ(Decoded(""), "");
  std::string text = "Zm9v";
  EXPECT_EQ(Base64Decode(text.data(), nullptr, 0), 0);
  // A null text counts as empty input and gives 0, not the -1 of a bad character.
  EXPECT_EQ(Base64Decode(nullptr, nullptr, 4), 0);
  // The bytes decoded before a bad character are in the buffer.
  std::string partial = "Zm9v*";
  EXPECT_EQ(Base64Decode(partial.data(), nullptr, 5), -1);
  EXPECT_EQ(partial.substr(0, 3), "foo");
}

TEST(Base64, StateCarriesAQuantumAcrossCalls) {
  uint8_t state = 0;
  // "Zm9v" in two halves: the first gives one byte, the second two.
  EXPECT_EQ(Decoded("Zm", &state), "f");
  // Two characters carry 12 bits: 8 make the f, and the other 4 wait in the state for the next
  // call.
  EXPECT_NE(state, 0);
  EXPECT_EQ(Decoded("9v", &state), "oo");
  EXPECT_EQ(state, 0);
  // A key file's lines, decoded one by one with one state.
  const char* lines[] = {"Zm9vY", "mFyYm", "F6", "=="};
  std::string all;
  state = 0;
  // The cuts ignore the groups of four: the lines give foo, barb, az and nothing, and only the
  // shared state joins them correctly.
  for (const char* line : lines) all += Decoded(line, &state);
  EXPECT_EQ(all, "foobarbaz");
  EXPECT_EQ(state, 0);  // "=" resets it
}
