#pragma once
// What the key-file readers need from their caller: a pass-phrase prompt
// and a message box, each with an opaque context passed back. The readers
// decide when to call them.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

// Asks for the pass phrase of the named key; true when one was entered,
// false when the user cancelled. Called once for every decryption attempt.
using KeyPassphraseCallback = bool (*)(IKwByteString& passphrase, const char16_t* displayName, void* context);

// Shows a box and gives the button pressed (IDRETRY: try again).
using KeyMessageCallback = int32_t (*)(const char* text, const char* caption, uint32_t style, void* context);

inline constexpr char kPrivateKeyCaption[] = "Private Key";
// A PEM or SSH.com key decrypted into something that is not a valid key.
inline constexpr char kInvalidPrivateKeyText[] =
    "Invalid private key data! The password you entered may be incorrect.";
inline constexpr uint32_t kInvalidPrivateKeyStyle = 0x35;  // MB_RETRYCANCEL | MB_ICONEXCLAMATION
// An SSH1 key whose check bytes differ after decryption; followed by the
// key's prompt name and "\n".
inline constexpr char kSsh1CorruptedKeyText[] =
    "Decrypted RSA/SSH1 private key file is corrupted or in unknown format. Please check your passphrase for "
    "the key file:\n\n> ";
inline constexpr uint32_t kSsh1CorruptedKeyStyle = 0x15;  // MB_RETRYCANCEL | MB_ICONHAND

}  // namespace qvn
