/*
 * Reads, writes and verifies with RSA host keys, using the base class for the blob framing. A key
 * must have been read before WriteBlob or VerifySignature can succeed.
 */
#include "ssh/algorithms/ssh2_host_key_rsa.h"

#include "ssh/crypto/rsa_key.h"
#include "ssh/codec/ssh2_mpint.h"

namespace qvn {

int IKwSSH_v2_HostKey_ssh_rsa::VerifySignature(const uint8_t* signature, size_t signatureLength,
                                                 const uint8_t* data, size_t dataLength) {
  const uint8_t* bytes;
  size_t bytesLength;
  if (!key || !ReadSignatureBytes(signature, signatureLength, bytes, bytesLength)) return 0;
  return RsaVerifySha1(key.get(), data, dataLength, bytes, bytesLength) ? 1 : 0;
}

int IKwSSH_v2_HostKey_ssh_rsa::WriteBlob(IKwMemBlock& out, int32_t& outLength, const char*& outName) {
  int32_t offset;
  if (!key || !BeginBlob(out, offset)) return 0;
  // The exponent comes first on the wire, then the modulus.
  if (!AppendSsh2Mpint(out, offset, RSA_get0_e(key.get())) || !AppendSsh2Mpint(out, offset, RSA_get0_n(key.get())))
    return 0;
  // The results are set only after both numbers are written; on failure out may already hold part
  // of a blob.
  outLength = offset;
  outName = GetName();
  return 1;
}

int IKwSSH_v2_HostKey_ssh_rsa::ReadBlob(const uint8_t* blob, size_t length) {
  KeyComponent numbers[2];  // e, n
  if (!ReadBlobNumbers(blob, length, numbers, 2)) return 0;
  if (!numbers[0].HasBytes() || !numbers[1].HasBytes()) return 0;
  // The arguments are swapped on purpose: the blob has e, n but the function takes n first.
  RsaPtr fresh = CreateRsaPublicKey(numbers[1], numbers[0]);
  if (!fresh) return 0;
  key = std::move(fresh);
  return 1;
}

}  // namespace qvn
