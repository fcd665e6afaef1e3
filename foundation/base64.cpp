/*
 * Turns bytes into Base64 text in one pass, and decodes such text in place, one character at a
 * time. The encoder works out the size of the text first and then writes through a plain pointer
 * into a buffer that already fits it. The decoder holds unfinished bits in the state byte, so a
 * caller can feed a text in pieces.
 */
#include "foundation/base64.h"

namespace qvn {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int SextetOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int Base64Encode(IKwByteString& out, const void* bytes, int32_t length) {
  out.Empty();
  if (!bytes || length <= 0) return 1;
  const auto* in = static_cast<const uint8_t*>(bytes);
  // A started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8. The
  // sum is 64-bit so that a length near INT32_MAX cannot wrap before the check below.
  int64_t size = (static_cast<int64_t>(length) + 2) / 3 * 4;
  if (size >= INT32_MAX) return 0;  // no text record holds that much
  char* p = out.GetBuffer(static_cast<int32_t>(size));
  int32_t i = 0;
  for (; i + 2 < length; i += 3) {
    uint32_t v = static_cast<uint32_t>(in[i]) << 16 | static_cast<uint32_t>(in[i + 1]) << 8 | in[i + 2];
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = kAlphabet[(v >> 6) & 63];
    *p++ = kAlphabet[v & 63];
  }
  if (i < length) {
    uint32_t v = static_cast<uint32_t>(in[i]) << 16;
    if (i + 1 < length) v |= static_cast<uint32_t>(in[i + 1]) << 8;
    *p++ = kAlphabet[v >> 18];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
  out.SetLength(static_cast<int32_t>(size));
  return 1;
}

int32_t Base64Decode(char* text, uint8_t* state, int32_t length) {
  uint8_t local = 0;
  if (!state) state = &local;
  if (!text || length <= 0) return 0;
  int32_t written = 0;
  for (int32_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      *state = 0;
      return written;
    }
    if (c <= 0x20) continue;
    int sextet = SextetOf(c);
    if (sextet < 0) return -1;
    int taken = *state >> 6;
    unsigned carry = *state & 0x3F;
    // For "TWFu" from state 0: T (19) leaves 0x53; W (22) writes 77, "M", and leaves 0x86; F (5)
    // writes 97, "a", and leaves 0xC1; u (46) writes 110, "n", and returns the state to 0.
    switch (taken) {
      case 0:
        *state = static_cast<uint8_t>(1 << 6 | sextet);
        break;
      case 1:
        text[written++] = static_cast<char>(carry << 2 | sextet >> 4);
        *state = static_cast<uint8_t>(2 << 6 | (sextet & 0x0F));
        break;
      case 2:
        text[written++] = static_cast<char>((carry & 0x0F) << 4 | sextet >> 2);
        *state = static_cast<uint8_t>(3 << 6 | (sextet & 0x03));
        break;
      default:
        text[written++] = static_cast<char>((carry & 0x03) << 6 | sextet);
        *state = 0;
        break;
    }
  }
  return written;
}

}  // namespace qvn
