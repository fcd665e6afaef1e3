#pragma once
// Key derivation of RFC 4253, section 7.2, with SHA-1: the first 20 bytes
// are SHA-1(K || H || letter || session id), each further 20 bytes
// SHA-1(K || H || everything produced so far), cut to the wanted length.
// K is the shared secret as an encoded mpint (with its length field).

#include <cstddef>
#include <cstdint>

namespace qvn {

class IKwSSH_v2_Cipher;
class IKwSSH_v2_MAC;

// Writes exactly `length` bytes to out. False when the digest fails.
bool DeriveSsh2Key(uint8_t* out, size_t length, const uint8_t* H, size_t hLength, const uint8_t* K, size_t kLength,
                   const uint8_t* sessionId, size_t sessionIdLength, char letter);

// What the derivation of one exchange needs.
struct IKwSsh2DerivationInput {
  const uint8_t* H;
  size_t hLength;
  const uint8_t* K;  // encoded mpint
  size_t kLength;
  const uint8_t* sessionId;
  size_t sessionIdLength;
};

// 'A' and 'C' key the outgoing cipher for encryption, 'B' and 'D' the
// incoming one for decryption. Derived bytes are wiped after use.
bool DeriveClientCipherKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_Cipher& outgoing, IKwSSH_v2_Cipher& incoming);
// 'E' keys the outgoing MAC, 'F' the incoming one, each with exactly its key
// length.
bool DeriveClientMacKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_MAC& outgoing, IKwSSH_v2_MAC& incoming);

// The same keys seen from the server: the client's outgoing direction is
// the server's incoming one. 'A' and 'C' key the incoming cipher for
// decryption, 'B' and 'D' the outgoing one for encryption; 'E' keys the
// incoming MAC, 'F' the outgoing one.
bool DeriveServerCipherKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_Cipher& incoming, IKwSSH_v2_Cipher& outgoing);
bool DeriveServerMacKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_MAC& incoming, IKwSSH_v2_MAC& outgoing);

}  // namespace qvn
