/*
 * Reads, writes and verifies with DSA host keys, using the base class for the blob framing. The
 * blob order p, q, g, y must be the same in ReadBlob and WriteBlob.
 */
#include "ssh/algorithms/ssh2_host_key_dss.h"

#include "ssh/crypto/dsa_key.h"
#include "ssh/codec/ssh2_mpint.h"

namespace qvn {

int IKwSSH_v2_HostKey_ssh_dss::VerifySignature(const uint8_t* signature, size_t signatureLength,
                                                 const uint8_t* data, size_t dataLength) {
  const uint8_t* bytes;
  size_t bytesLength;
  if (!key || !ReadSignatureBytes(signature, signatureLength, bytes, bytesLength)) return 0;
  // The signature goes before the data here, the reverse of RsaVerifySha1.
  return DsaVerifySha1(key.get(), bytes, bytesLength, data, dataLength) ? 1 : 0;
}

int IKwSSH_v2_HostKey_ssh_dss::WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) {
  int32_t offset;
  if (!key || !BeginBlob(out, offset)) return 0;
  const BIGNUM *p, *q, *g, *y;
  // These numbers remain owned by the key and must not be freed.
  DSA_get0_pqg(key.get(), &p, &q, &g);
  DSA_get0_key(key.get(), &y, nullptr);
  for (const BIGNUM* number : {p, q, g, y}) {
    if (!AppendSsh2Mpint(out, offset, number)) return 0;
  }
  outLength = offset;
  outName = GetName();
  return 1;
}

int IKwSSH_v2_HostKey_ssh_dss::ReadBlob(const uint8_t* blob, size_t length) {
  KeyComponent numbers[4];  // p, q, g, y
  if (!ReadBlobNumbers(blob, length, numbers, 4)) return 0;
  for (const KeyComponent& number : numbers) {
    // A zero number arrives without bytes and is refused.
    if (!number.HasBytes()) return 0;
  }
  DsaPtr fresh = CreateDsaPublicKey(numbers[0], numbers[1], numbers[2], numbers[3]);
  if (!fresh) return 0;
  // Replaced only once the new key is complete, so a refused blob leaves the old key usable.
  key = std::move(fresh);
  return 1;
}

}  // namespace qvn
