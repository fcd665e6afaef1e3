/*
 * Turns a 16-byte MD5 digest into colon-separated hex; the wide and the hash-first variants both
 * go through the byte-string formatter.
 */
#include "ssh/crypto/md5_fingerprint.h"

#include <cstdio>

#include <openssl/md5.h>

namespace qvn {

void FormatMd5Fingerprint(IKwByteString& out, const uint8_t (&digest)[16]) {
  char text[kMd5FingerprintLength + 1];
  for (int i = 0; i < 16; ++i) {
    // Each terminator is overwritten by the next pair; the last pair starts at 45 and its
    // terminator lands on 47, the buffer's last byte.
    std::snprintf(text + i * 3, 4, i < 15 ? "%02x:" : "%02x", digest[i]);
  }
  out.Assign(text, kMd5FingerprintLength);
}

void FormatMd5Fingerprint(IKwWideString& out, const uint8_t (&digest)[16]) {
  IKwByteString text;
  FormatMd5Fingerprint(text, digest);
  char16_t wide[kMd5FingerprintLength];
  for (int i = 0; i < kMd5FingerprintLength; ++i) wide[i] = static_cast<char16_t>(text.GetString()[i]);
  out.Assign(wide, kMd5FingerprintLength);
}

void FormatMd5FingerprintOf(IKwByteString& out, const uint8_t* data, size_t length) {
  uint8_t digest[16];
  MD5(data, length, digest);
  FormatMd5Fingerprint(out, digest);
}

}  // namespace qvn
