/*
 * Computes and checks SSH2 packet MACs: an HMAC over the sequence number and then the packet data,
 * cut to the length the algorithm sends. CreateMac picks a class from kMacs, whose template
 * arguments fix the digest, key size and MAC size. The key may be given to SetKey or written into
 * the object's own buffer, in which case the first Compute sets up the HMAC. Verify goes through
 * the same Compute.
 */
#include "ssh/algorithms/ssh2_mac.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"
#include "ssh/codec/ascii_name.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {


// The key buffer belongs to the object and starts zeroed; the destructor wipes it before release.
IKwSSH_v2_MAC::IKwSSH_v2_MAC(HmacDigest digest, int32_t keyBytes, int32_t macBytes)
    : key(new uint8_t[static_cast<size_t>(keyBytes)]()), keyLength(keyBytes), macLength(macBytes),
      digest_(digest) {}

IKwSSH_v2_MAC::~IKwSSH_v2_MAC() {
  SecureWipe(key, static_cast<size_t>(keyLength));
  delete[] key;
}

// Expects keyLength bytes. A null pointer changes nothing.
bool IKwSSH_v2_MAC::SetKey(const uint8_t* bytes) {
  if (!bytes) return false;
  // Compute passes the object's own buffer, and memcpy must not be given overlapping ranges.
  if (bytes != key) std::memcpy(key, bytes, static_cast<size_t>(keyLength));
  hmac_ = digest_ == HmacDigest::kSha1 ? InitHmacSha1(key, static_cast<size_t>(keyLength))
                                       : InitBuiltInHmac(digest_, key, static_cast<size_t>(keyLength));
  return hmac_ != nullptr;
}

int IKwSSH_v2_MAC::Compute(uint8_t* out, uint32_t sequence, const uint8_t* data, size_t n) {
  if (macLength < 1 || !out) return 0;
  // A MAC whose key was written in place is keyed on first use.
  if (!hmac_ && !SetKey(key)) return 0;
  uint8_t seq[4];
  StoreUint32(seq, sequence);
  // 20 bytes hold the longest digest used here, SHA-1 or RIPEMD-160; MD5 fills 16.
  uint8_t full[20];
  if (!hmac_->Compute(seq, 4, data, n, full)) return 0;
  std::memcpy(out, full, static_cast<size_t>(macLength));
  // For hmac-sha1-96 only 12 of the 20 bytes are sent, so the other 8 must not stay on the stack.
  SecureWipe(full, sizeof(full));
  return 1;
}

bool IKwSSH_v2_MAC::Verify(const uint8_t* received, uint32_t sequence, const uint8_t* data, size_t n) {
  uint8_t expected[20];
  if (!received || macLength > 20 || !Compute(expected, sequence, data, n)) return false;
  // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not reveal how
  // much of a forged MAC was right.
  bool same = CRYPTO_memcmp(expected, received, static_cast<size_t>(macLength)) == 0;
  SecureWipe(expected, sizeof(expected));
  return same;
}

namespace {

template <const char* Name, HmacDigest D, int32_t KeyBytes, int32_t MacBytes>
class NamedMac final : public IKwSSH_v2_MAC {
 public:
  NamedMac() : IKwSSH_v2_MAC(D, KeyBytes, MacBytes) {}
  const char* GetName() const override { return Name; }
};

}  // namespace

inline constexpr char kHmacSha1[] = "hmac-sha1";
inline constexpr char kHmacSha1_96[] = "hmac-sha1-96";
inline constexpr char kHmacMd5[] = "hmac-md5";
inline constexpr char kHmacMd5_96[] = "hmac-md5-96";
inline constexpr char kHmacRipemd160[] = "hmac-ripemd160";

using IKwSSH_v2_MAC_sha1 = NamedMac<kHmacSha1, HmacDigest::kSha1, 20, 20>;
using IKwSSH_v2_MAC_sha1_96 = NamedMac<kHmacSha1_96, HmacDigest::kSha1, 20, 12>;
using IKwSSH_v2_MAC_md5 = NamedMac<kHmacMd5, HmacDigest::kMd5, 16, 16>;
using IKwSSH_v2_MAC_md5_96 = NamedMac<kHmacMd5_96, HmacDigest::kMd5, 16, 12>;
using IKwSSH_v2_MAC_ripemd160 = NamedMac<kHmacRipemd160, HmacDigest::kRipemd160, 20, 20>;
using IKwSSH_v2_MAC_ripemd160_openssh = NamedMac<kRipemd160MacAlias, HmacDigest::kRipemd160, 20, 20>;

namespace {

template <class M>
std::unique_ptr<IKwSSH_v2_MAC> Make() {
  return std::unique_ptr<IKwSSH_v2_MAC>(new (std::nothrow) M);
}

struct MacEntry {
  const char* name;
  std::unique_ptr<IKwSSH_v2_MAC> (*make)();
};

const MacEntry kMacs[] = {
    {kHmacSha1, Make<IKwSSH_v2_MAC_sha1>},
    {kHmacSha1_96, Make<IKwSSH_v2_MAC_sha1_96>},
    {kHmacMd5, Make<IKwSSH_v2_MAC_md5>},
    {kHmacMd5_96, Make<IKwSSH_v2_MAC_md5_96>},
    {kHmacRipemd160, Make<IKwSSH_v2_MAC_ripemd160>},
    {kRipemd160MacAlias, Make<IKwSSH_v2_MAC_ripemd160_openssh>},
};

}  // namespace

std::unique_ptr<IKwSSH_v2_MAC> CreateMac(std::string_view name) {
  for (const MacEntry& e : kMacs)
    if (EqualsAsciiNoCase(name, e.name)) return e.make();
  return nullptr;
}

bool DescribeMacEngine(const IKwSSH_v2_MAC* mac, IKwWideString& text) {
  if (!mac || !mac->GetName() || !mac->OnProvider()) return false;
  // GetName returns the constants above whatever spelling CreateMac was given, so an exact
  // comparison is enough.
  if (std::strcmp(mac->GetName(), kHmacSha1) != 0 && std::strcmp(mac->GetName(), kHmacSha1_96) != 0)
    return false;
  IKwCryptoProviderRef sha1 = IKwCryptoEngine::Get(IKwCryptoEngine::kSha1);
  uint8_t in[20] = {}, out[20];
  IKwWideString name;
  // The provider has to pass a trial run on a zeroed block before its name is reported.
  if (!IKwCryptoEngine::TestSha1Provider(sha1, in, out) || !IKwCryptoEngine::GetProviderName(sha1, name))
    return false;
  text.Reassign(u"SHA1: ");
  text.AppendString(name);
  return true;
}

}  // namespace qvn
