#include "ssh/keys/private_key_dsa.h"

#include <algorithm>

#include "platform/secure_wipe.h"
#include "ssh/keys/der_element.h"
#include "ssh/crypto/dsa_key.h"
#include "ssh/keys/key_blob.h"
#include "ssh/keys/sshcom_number.h"

namespace qvn {
namespace {

DsaPtr CompleteKey(const KeyComponent (&c)[kDsaComponentCount]) {
  DsaPtr key = CreateDsaPrivateKey(c);
  if (!key || !IsDsaPrivateKeyValid(key.get())) return nullptr;
  return key;
}

}  // namespace

bool IKwSSH_v2_PrivateKeyAlgorithm_DSA::LoadDer(const uint8_t* data, size_t length) {
  key.reset();
  // The DSAPrivateKey order after the version: p, q, g, y, x.
  static constexpr int kSlots[] = {kDsaP, kDsaQ, kDsaG, kDsaY, kDsaX};
  KeyComponent c[kDsaComponentCount];
  if (!ReadDerComponents(data, length, c, kSlots, 5)) return false;
  key = CompleteKey(c);
  return key != nullptr;
}

bool IKwSSH_v2_PrivateKeyAlgorithm_DSA::LoadSshCom(const uint8_t* data, size_t length) {
  key.reset();
  // The containing string's length and a parameter word, then p, g, q, y, x.
  static constexpr int kSlots[] = {kDsaP, kDsaG, kDsaQ, kDsaY, kDsaX};
  KeyComponent c[kDsaComponentCount];
  SshReader reader(data, length);
  if (!reader.Skip(8)) return false;
  for (int slot : kSlots) {
    if (!ReadSshComNumber(reader, c[slot])) return false;
  }
  key = CompleteKey(c);
  return key != nullptr;
}

const uint8_t* IKwSSH_v2_PrivateKeyAlgorithm_DSA::Sign(int32_t& outLength) {
  outLength = 0;
  uint8_t digest[20];
  SHA1_Final(digest, &signContext);
  if (!key) return nullptr;
  uint8_t* buffer = SignatureBuffer(static_cast<int32_t>(kDsaSignatureLength));
  uint8_t blob[kDsaSignatureLength];
  bool ok = DsaSignSha1(digest, blob, key.get());
  SecureWipe(digest, sizeof(digest));
  if (!ok) return nullptr;
  std::copy(blob, blob + kDsaSignatureLength, buffer);
  outLength = static_cast<int32_t>(kDsaSignatureLength);
  return buffer;
}

bool IKwSSH_v2_PrivateKeyAlgorithm_DSA::LoadBlob(const uint8_t* data, size_t length) {
  static constexpr int kSlots[] = {kDsaP, kDsaQ, kDsaG, kDsaY, kDsaX};
  KeyComponent c[kDsaComponentCount];
  bool split = SplitKeyBlobStrings(kDsaComponentCount, data, length, c, kSlots, 5);
  key.reset();
  if (!split) return false;
  key = CompleteKey(c);
  return key != nullptr;
}

int32_t IKwSSH_v2_PrivateKeyAlgorithm_DSA::SaveBlob(IKwMemBlock& out) const {
  if (!key) return 0;
  const BIGNUM *p, *q, *g, *y, *x;
  DSA_get0_pqg(key.get(), &p, &q, &g);
  DSA_get0_key(key.get(), &y, &x);
  const BIGNUM* numbers[] = {p, q, g, y, x};
  return EncodeKeyBlob(out, kKeyBlobTagDsa, numbers, 5);
}

bool IKwSSH_v2_PrivateKeyAlgorithm_DSA::Generate(int bits) {
  key.reset();
  DsaPtr fresh(DSA_new());
  if (!fresh) return false;
  if (DSA_generate_parameters_ex(fresh.get(), bits, nullptr, 0, nullptr, nullptr, nullptr) != 1) return false;
  if (DSA_generate_key(fresh.get()) != 1) return false;
  key = std::move(fresh);
  return true;
}

}  // namespace qvn
