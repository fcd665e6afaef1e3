#pragma once
// IKwSSH_v2_MAC: the message authentication code of one direction of an SSH2
// connection: HMAC over the packet sequence number (4 bytes, most significant
// first) and the whole unencrypted packet. SetKey keys the HMAC once; every
// packet then costs only the digest work. Created by name with CreateMac.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/wide_string.h"
#include "ssh/crypto/hmac.h"

namespace qvn {

// The name under which HMAC-RIPEMD-160 was published before a standard name.
inline constexpr const char kRipemd160MacAlias[] = "hmac-ripemd160@openssh.com";

class IKwSSH_v2_MAC {
 public:
  virtual ~IKwSSH_v2_MAC();
  IKwSSH_v2_MAC(const IKwSSH_v2_MAC&) = delete;
  IKwSSH_v2_MAC& operator=(const IKwSSH_v2_MAC&) = delete;

  virtual const char* GetName() const = 0;

  // Takes keyLength bytes of key and keys the HMAC.
  bool SetKey(const uint8_t* bytes);
  // Writes macLength bytes over (sequence, data); 1, or 0 when the MAC
  // cannot be computed.
  int Compute(uint8_t* out, uint32_t sequence, const uint8_t* data, size_t n);
  // Compares a received MAC with the computed one in constant time.
  bool Verify(const uint8_t* received, uint32_t sequence, const uint8_t* data, size_t n);
  // True when the HMAC runs on the cryptographic engine's SHA1 provider.
  bool OnProvider() const { return hmac_ && hmac_->OnProvider(); }

  uint8_t* key = nullptr;  // owned, keyLength bytes, wiped when freed
  int32_t keyLength;
  int32_t macLength;

 protected:
  IKwSSH_v2_MAC(HmacDigest digest, int32_t keyBytes, int32_t macBytes);

 private:
  HmacDigest digest_;
  std::unique_ptr<IKwHmac> hmac_;
};

// The MAC of that SSH name, compared without regard to ASCII case; null for
// an unknown name.
std::unique_ptr<IKwSSH_v2_MAC> CreateMac(std::string_view name);

// For the session-information text: "SHA1: " + the SHA1 provider's name when
// the MAC is hmac-sha1 or hmac-sha1-96 and runs on that provider.
bool DescribeMacEngine(const IKwSSH_v2_MAC* mac, IKwWideString& text);

}  // namespace qvn
