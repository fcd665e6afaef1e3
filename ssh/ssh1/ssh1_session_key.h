#pragma once
// The pieces of the SSH1 session-key exchange that work on the server's
// SMSG_PUBLIC_KEY alone: its parse, the cipher and authentication choices
// against its masks, the session id, and the double RSA encryption of the
// session key for CMSG_SESSION_KEY.

#include <cstddef>
#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/crypto/key_component.h"
#include "ssh/crypto/openssl_handles.h"

namespace qvn {

// The largest modulus taken from a server (the crypto library's own limit).
inline constexpr int kSsh1MaxModulusBits = 16384;
// Keys below this size are used only after the user agreed.
inline constexpr int kSsh1SmallKeyBits = 512;

struct Ssh1PublicKeyMessage {
  uint8_t cookie[8] = {};
  // Views into the message; the bit-count words before them are not used.
  KeyComponent serverE, serverN, hostE, hostN;
  uint32_t protocolFlags = 0;
  uint32_t cipherMask = 0;
  uint32_t authMask = 0;
};

// The data of SMSG_PUBLIC_KEY (after its message number): cookie, server
// key bits, e, n, host key bits, e, n, then the flags and the two masks. A
// field that runs past the message fails the parse; the flags and masks
// may be missing altogether (they count as 0).
bool ParseSsh1PublicKeyMessage(const uint8_t* data, size_t length, Ssh1PublicKeyMessage& out);

// The first cipher of the order that the mask allows, moved to the front of
// the order. Only des, 3des and blowfish count: any other number would name
// to the server a cipher this client does not run. 0 (the order unchanged)
// when the server allows none of them.
uint8_t ChooseSsh1Cipher(uint8_t (&order)[3], uint32_t cipherMask);

// Clears the methods of the order, up to its first empty slot, that the
// server's mask lacks.
void FilterSsh1AuthOrder(uint8_t (&order)[2], uint32_t authMask);

// MD5 over the host modulus, the server modulus (their bytes as numbers)
// and the cookie.
bool ComputeSsh1SessionId(const RSA* hostKey, const RSA* serverKey, const uint8_t (&cookie)[8],
                          uint8_t (&out)[16]);

// The session key for CMSG_SESSION_KEY: its first 16 bytes XORed with the
// session id, PKCS #1 enciphered first with the key whose modulus is
// shorter in bytes (the host key when both are as long), then with the
// other. `out` gets as many bytes as the longer modulus. False when the
// keys cannot carry it: equal lengths (the second step has no room for
// the first one's output), a modulus too short for 32 bytes, or one the
// library refuses.
bool EncryptSsh1SessionKey(const RSA* hostKey, const RSA* serverKey, const uint8_t (&sessionKey)[32],
                           const uint8_t (&sessionId)[16], IKwByteString& out);

// The modulus sizes a server may use; false for a missing or empty number
// or a modulus above kSsh1MaxModulusBits.
bool IsUsableSsh1Key(const RSA* key);

}  // namespace qvn
