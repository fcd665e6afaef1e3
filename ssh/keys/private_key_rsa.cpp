#include "ssh/keys/private_key_rsa.h"

#include "platform/secure_wipe.h"
#include "ssh/keys/der_element.h"
#include "ssh/keys/key_blob.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/keys/sshcom_number.h"

namespace qvn {
namespace {

// Builds the key from the components and keeps it only when it is
// consistent, so that garbage from a wrong pass phrase is never taken.
RsaPtr CompleteKey(const KeyComponent (&c)[kRsaComponentCount]) {
  RsaPtr key = BuildRsaPrivateKey(nullptr, c);
  if (!key || !IsRsaPrivateKeyValid(key.get())) return nullptr;
  return key;
}

}  // namespace

bool IKwSSH_v2_PrivateKeyAlgorithm_RSA::LoadDer(const uint8_t* data, size_t length) {
  key.reset();
  // The RSAPrivateKey order after the version.
  static constexpr int kSlots[] = {kRsaN, kRsaE, kRsaD, kRsaP, kRsaQ, kRsaDmp1, kRsaDmq1, kRsaIqmp};
  KeyComponent c[kRsaComponentCount];
  if (!ReadDerComponents(data, length, c, kSlots, 8)) return false;
  key = CompleteKey(c);
  return key != nullptr;
}

bool IKwSSH_v2_PrivateKeyAlgorithm_RSA::LoadSshCom(const uint8_t* data, size_t length) {
  key.reset();
  // The containing string's length, then e, d, n, u, p, q. The file's p is
  // the key's q (and the other way round), so that u = q^-1 mod p.
  static constexpr int kSlots[] = {kRsaE, kRsaD, kRsaN, kRsaIqmp, kRsaQ, kRsaP};
  KeyComponent c[kRsaComponentCount];
  SshReader reader(data, length);
  if (!reader.Skip(4)) return false;
  for (int slot : kSlots) {
    if (!ReadSshComNumber(reader, c[slot])) return false;
  }
  key = CompleteKey(c);
  return key != nullptr;
}

const uint8_t* IKwSSH_v2_PrivateKeyAlgorithm_RSA::Sign(int32_t& outLength) {
  outLength = 0;
  uint8_t digest[20];
  SHA1_Final(digest, &signContext);
  if (!key) return nullptr;
  int32_t size = RSA_size(key.get());
  uint8_t* buffer = SignatureBuffer(size);
  bool ok = RsaSignSha1(digest, buffer, static_cast<size_t>(signatureLength), outLength, key.get());
  SecureWipe(digest, sizeof(digest));
  return ok ? buffer : nullptr;
}

bool IKwSSH_v2_PrivateKeyAlgorithm_RSA::LoadBlob(const uint8_t* data, size_t length) {
  static constexpr int kSlots[] = {kRsaN, kRsaE, kRsaD, kRsaIqmp, kRsaP, kRsaQ};
  KeyComponent c[kRsaComponentCount];
  bool split = SplitKeyBlobStrings(kRsaComponentCount, data, length, c, kSlots, 6);
  key.reset();
  if (!split) return false;
  key = CompleteKey(c);
  return key != nullptr;
}

int32_t IKwSSH_v2_PrivateKeyAlgorithm_RSA::SaveBlob(IKwMemBlock& out) const {
  if (!key) return 0;
  const BIGNUM *n, *e, *d, *p, *q, *iqmp;
  RSA_get0_key(key.get(), &n, &e, &d);
  RSA_get0_factors(key.get(), &p, &q);
  RSA_get0_crt_params(key.get(), nullptr, nullptr, &iqmp);
  const BIGNUM* numbers[] = {n, e, d, iqmp, p, q};
  return EncodeKeyBlob(out, kKeyBlobTagRsa, numbers, 6);
}

bool IKwSSH_v2_PrivateKeyAlgorithm_RSA::Generate(int bits) {
  key.reset();
  RsaPtr fresh(RSA_new());
  BignumPtr e(BN_new());
  if (!fresh || !e || !BN_set_word(e.get(), RSA_F4)) return false;
  if (RSA_generate_key_ex(fresh.get(), bits, e.get(), nullptr) != 1) return false;
  key = std::move(fresh);
  return true;
}

}  // namespace qvn
