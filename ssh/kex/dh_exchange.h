#pragma once
// What both roles of the SHA-1 Diffie-Hellman exchanges share: the
// parameters of one exchange, the exchange hash H (RFC 4253, section 8; RFC
// 4419, section 3), which always runs over the client's values before the
// server's, whichever side computes it; the mpint encodings that enter it;
// and the session identifier the keys are derived with.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <openssl/bn.h>
#include <openssl/sha.h>

#include "foundation/byte_string.h"
#include "ssh/kex/dh_group.h"

namespace qvn {

class IKwSSH_v2_TransportLayer;
struct IKwSsh2KeySet;

inline constexpr size_t kDhHashLength = SHA_DIGEST_LENGTH;

// One exchange over a group, with the message codes of its method.
struct IKwDhExchangeParams {
  IKwSSH_v2_TransportLayer* transport = nullptr;
  const BIGNUM* p = nullptr;
  const BIGNUM* g = nullptr;
  uint8_t initCode = 0;   // 30 or 32: the client's e
  uint8_t replyCode = 0;  // 31 or 33: the server's K_S, f and signature
  // Group exchange only: the group's part of the hash (see IKwDhHashInput).
  std::span<const uint8_t> groupPart;
};

// The parameters of an exchange over the group with these message codes.
IKwDhExchangeParams MakeDhExchangeParams(IKwSSH_v2_TransportLayer& transport, const IKwDhGroup& group,
                                         uint8_t initCode, uint8_t replyCode);

// The bytes of a byte record, for the hash input.
inline std::span<const uint8_t> BytesOf(const IKwByteString& s) {
  return s.IsEmpty() ? std::span<const uint8_t>() : std::span<const uint8_t>(s.Bytes(), size_t(s.length));
}

struct IKwDhHashInput {
  std::span<const uint8_t> V_C, V_S;  // identification lines without CR LF
  std::span<const uint8_t> I_C, I_S;  // the KEXINIT payloads from their message byte
  std::span<const uint8_t> K_S;       // the server's host-key blob
  // Group exchange only, exactly as it enters the hash: the request's sizes
  // (uint32 n, or uint32 min, n, max), then mpint p and mpint g.
  std::span<const uint8_t> groupPart;
  // Whole mpint encodings, length field included.
  std::span<const uint8_t> e, f, K;
};

// H = SHA-1 of string V_C, string V_S, string I_C, string I_S, string K_S,
// the group part, e, f and K.
bool ComputeDhExchangeHash(const IKwDhHashInput& in, uint8_t (&H)[kDhHashLength]);

// An mpint encoding (RFC 4251, length field included) whose bytes are wiped
// when it goes: K and the private side's numbers are secrets.
class EncodedMpint {
 public:
  EncodedMpint() = default;
  ~EncodedMpint();
  EncodedMpint(const EncodedMpint&) = delete;
  EncodedMpint& operator=(const EncodedMpint&) = delete;

  bool Encode(const BIGNUM* number);
  std::span<const uint8_t> span() const { return bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

// The session identifier the keys of this exchange are derived with: the
// transport's once it has one (a re-key), else a copy of H placed in the
// key set, which the switch to the new keys moves to the transport.
const IKwByteString& SettleSessionId(IKwSSH_v2_TransportLayer& transport, IKwSsh2KeySet& keySet,
                                     const uint8_t (&H)[kDhHashLength]);

}  // namespace qvn
