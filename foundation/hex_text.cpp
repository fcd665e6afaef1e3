/*
 * Turns UTF-16 text into hex digits and back, replacing the content of the caller's string.
 * Encoding fills a second buffer four times as long and moves it in; decoding overwrites the front
 * of the buffer it reads from.
 */
#include "foundation/hex_text.h"

namespace qvn {
namespace {

constexpr char16_t kDigits[] = u"0123456789ABCDEF";

unsigned DigitValue(unsigned c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Any other character still yields 0 to 15: "G" is 0x47 and counts as 7.
  return c & 0x0F;
}

}  // namespace

const char16_t* HexEncodeWide(IKwWideString& text) {
  if (text.length <= 0) return text.GetString();
  IKwWideString hex;
  char16_t* out = hex.GetBuffer(text.length * 4);
  for (int32_t i = 0; i < text.length; ++i) {
    char16_t unit = text.buffer[i];
    out[4 * i] = kDigits[(unit >> 12) & 0xF];
    out[4 * i + 1] = kDigits[(unit >> 8) & 0xF];
    out[4 * i + 2] = kDigits[(unit >> 4) & 0xF];
    out[4 * i + 3] = kDigits[unit & 0xF];
  }
  hex.SetLength(text.length * 4);
  text = std::move(hex);  // the old units are wiped as they are freed
  return text.GetString();
}

const char16_t* HexDecodeWide(IKwWideString& text) {
  if (!text.buffer) return text.GetString();
  int32_t groups = text.length / 4;
  for (int32_t i = 0; i < groups; ++i) {
    const char16_t* g = text.buffer + 4 * i;
    // Unit i is stored after its group at 4 * i has been read, and i is at most 4 * i, so no
    // unread digit is overwritten: "00410042" becomes "AB".
    text.buffer[i] = static_cast<char16_t>(HexPairToByteW(g[0], g[1]) << 8 | HexPairToByteW(g[2], g[3]));
  }
  text.SetLength(groups);
  return text.GetString();
}

uint8_t HexPairToByteW(char16_t high, char16_t low) {
  return static_cast<uint8_t>(DigitValue(high) << 4 | DigitValue(low));
}

uint8_t HexPairToByte(char high, char low) {
  return static_cast<uint8_t>(DigitValue(static_cast<unsigned char>(high)) << 4 |
                              DigitValue(static_cast<unsigned char>(low)));
}

}  // namespace qvn
