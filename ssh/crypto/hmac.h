#pragma once
// IKwHmac: an HMAC keyed once and then computed for any number of messages
// without a new key schedule or allocation per message. The built-in form
// keeps the digest states after the inner and outer key blocks and copies
// them for each message; the provider form (SHA-1 on the cryptographic
// engine's provider) re-initialises a keyed library MAC context.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace qvn {

enum class HmacDigest { kSha1, kMd5, kRipemd160 };

class IKwHmac {
 public:
  virtual ~IKwHmac() = default;
  // Digest size in bytes (20 or 16).
  virtual size_t Size() const = 0;
  // HMAC over the two pieces one after the other (the sequence number and the
  // packet); writes Size() bytes.
  virtual bool Compute(const uint8_t* a, size_t an, const uint8_t* b, size_t bn, uint8_t* out) = 0;
  virtual bool OnProvider() const { return false; }
};

// HMAC-SHA1 on the SHA1 provider of the cryptographic engine when one is set
// and keys this HMAC, else on the built-in library.
std::unique_ptr<IKwHmac> InitHmacSha1(const uint8_t* key, size_t keyLength);
// HMAC on the built-in library only.
std::unique_ptr<IKwHmac> InitBuiltInHmac(HmacDigest digest, const uint8_t* key, size_t keyLength);

}  // namespace qvn
