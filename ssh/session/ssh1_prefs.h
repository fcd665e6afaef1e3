#pragma once
// IKwSsh1Prefs: the SSH protocol 1 part of a session's settings, used only
// when the session runs the SSH1 client. The profile format has no SSH1
// settings, so a caller that selects SSH1 fills it (or keeps the defaults).

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

// Authentication methods of the order.
inline constexpr uint8_t kSsh1AuthRsa = 2;       // logged as "publickey"
inline constexpr uint8_t kSsh1AuthPassword = 3;  // "password"
// Cipher numbers of the order.
inline constexpr uint8_t kSsh1CipherDes = 2;
inline constexpr uint8_t kSsh1Cipher3Des = 3;
inline constexpr uint8_t kSsh1CipherBlowfish = 6;

struct IKwSsh1Prefs {
  // Tried in this order; 0 marks an empty slot. The session-key exchange
  // clears the methods the server does not offer.
  uint8_t authOrder[2] = {kSsh1AuthPassword, kSsh1AuthRsa};
  // 0 ends the list. After the exchange the first byte holds the cipher in
  // use.
  uint8_t cipherOrder[3] = {kSsh1CipherBlowfish, kSsh1Cipher3Des, kSsh1CipherDes};
  // 0 off, 1 to 9 the zlib level.
  uint8_t compressionLevel = 0;
  // The RSA key of the key folder to offer; empty: every key there.
  IKwWideString keyName;

  IKwSsh1Prefs() = default;
  IKwSsh1Prefs(const IKwSsh1Prefs&) = delete;
  IKwSsh1Prefs& operator=(const IKwSsh1Prefs&) = delete;
};

}  // namespace qvn
