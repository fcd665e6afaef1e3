/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, ignoring the code page and
 * flags arguments. The same loop serves for measuring and for writing, so a call with capacity 0
 * counts exactly what a later call with a buffer will store. The count runs in 64 bits, and a
 * total above INT32_MAX gives 0. Nothing is remembered between calls, so a character split across
 * two calls is decoded as broken pieces.
 */
#include "platform/code_page.h"

#include <cstring>

namespace qvn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence starting at s[i] (i < n); advances i.
// Overlong forms, surrogates and values past U+10FFFF are invalid; an invalid
// or truncated sequence consumes its maximal valid prefix (at least one byte)
// and yields U+FFFD, which is how WHATWG decoders resynchronise.
char32_t DecodeUtf8(const unsigned char* s, int32_t n, int32_t& i) {
  unsigned char b0 = s[i];
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int need;
  char32_t cp;
  // These bounds apply to the second byte only, and the loop widens them again afterwards.
  // Narrowing them for E0, ED, F0 and F4 rejects bad forms before a value is built: in ED A0 80,
  // A0 is above 9F, so ED, A0 and 80 each become one U+FFFD.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 0; k < need; ++k) {
    if (i >= n) return kReplacement;
    unsigned char b = s[i];
    // The offending byte is not consumed, so it starts the next sequence: E2 41 gives U+FFFD and
    // then "A".
    if (b < lo || b > hi) return kReplacement;
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

uint32_t GetACP() { return CP_UTF8; }

int32_t WideLength(const char16_t* text) {
  if (!text) return 0;
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

int32_t MultiByteToWideChar(uint32_t /*codePage*/, uint32_t /*flags*/, const char* src,
                            int32_t srcLength, char16_t* dst, int32_t dstCapacity) {
  if (!src || srcLength == 0 || dstCapacity < 0) return 0;
  if (srcLength < 0) srcLength = static_cast<int32_t>(std::strlen(src)) + 1;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  int64_t out = 0;
  int32_t i = 0;
  while (i < srcLength) {
    char32_t cp = DecodeUtf8(s, srcLength, i);
    int units = cp >= 0x10000 ? 2 : 1;
    if (dstCapacity > 0) {
      // Checked for the whole character, so a surrogate pair is never half written. Units stored
      // earlier stay in dst.
      if (out + units > dstCapacity) return 0;
      if (units == 2) {
        char32_t v = cp - 0x10000;
        // For U+1F600, v is 0xF600, which gives D83D and DE00.
        dst[out] = static_cast<char16_t>(0xD800 + (v >> 10));
        dst[out + 1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      } else {
        dst[out] = static_cast<char16_t>(cp);
      }
    }
    out += units;
    if (out > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(out);
}

int32_t WideCharToMultiByte(uint32_t /*codePage*/, uint32_t /*flags*/, const char16_t* src,
                            int32_t srcLength, char* dst, int32_t dstCapacity) {
  if (!src || srcLength == 0 || dstCapacity < 0) return 0;
  if (srcLength < 0) srcLength = WideLength(src) + 1;
  int64_t out = 0;
  for (int32_t i = 0; i < srcLength; ++i) {
    char32_t cp = src[i];
    // The length test comes first so that the look-ahead stays inside the counted input; a high
    // surrogate in the last unit counts as lone.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < srcLength && src[i + 1] >= 0xDC00 &&
        src[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    unsigned char enc[4];
    int len;
    if (cp < 0x80) {
      enc[0] = static_cast<unsigned char>(cp);
      len = 1;
    } else if (cp < 0x800) {
      enc[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      enc[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 2;
    } else if (cp < 0x10000) {
      enc[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      enc[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      enc[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 3;
    } else {
      enc[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      enc[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      enc[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      enc[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      len = 4;
    }
    if (dstCapacity > 0) {
      if (out + len > dstCapacity) return 0;
      std::memcpy(dst + out, enc, static_cast<size_t>(len));
    }
    out += len;
    if (out > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(out);
}

}  // namespace qvn
