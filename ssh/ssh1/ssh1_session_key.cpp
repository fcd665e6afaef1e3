/*
 * Turns the server's SSH1 public-key message into what the client needs to answer it. The parsed
 * masks narrow the caller's cipher and authentication lists, while the cookie and both moduli are
 * hashed into the session id. That id has to be computed before the session key is encrypted,
 * because it is mixed into the key first. No state is kept between calls.
 */
#include "ssh/ssh1/ssh1_session_key.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <vector>

#include "platform/secure_wipe.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/keys/ssh1_key_codec.h"
#include "ssh/session/ssh1_prefs.h"

namespace qvn {

namespace {

// A uint32 that may be missing at the end of the message, but not cut.
bool ReadOptionalUint32(SshReader& r, uint32_t& out) {
  out = 0;
  return r.Remaining() == 0 || r.ReadUint32(out);
}

std::vector<uint8_t> ModulusBytes(const RSA* key) {
  const BIGNUM* n = RSA_get0_n(key);
  std::vector<uint8_t> bytes(size_t(BN_num_bytes(n)));
  BN_bn2bin(n, bytes.data());
  return bytes;
}

}  // namespace

bool ParseSsh1PublicKeyMessage(const uint8_t* data, size_t length, Ssh1PublicKeyMessage& out) {
  out = Ssh1PublicKeyMessage{};
  SshReader r(data, length);
  const uint8_t* cookie = nullptr;
  uint32_t bits = 0;
  // Both key bit counts are read only to step past them; the second overwrites the first.
  if (!r.ReadBytes(sizeof(out.cookie), cookie) || !r.ReadUint32(bits) || !ReadSsh1Mpint(r, out.serverE) ||
      !ReadSsh1Mpint(r, out.serverN) || !r.ReadUint32(bits) || !ReadSsh1Mpint(r, out.hostE) ||
      !ReadSsh1Mpint(r, out.hostN))
    return false;
  std::memcpy(out.cookie, cookie, sizeof(out.cookie));
  // A mask left out by the server stays 0, which matches no cipher or method in the two functions
  // below.
  return ReadOptionalUint32(r, out.protocolFlags) && ReadOptionalUint32(r, out.cipherMask) &&
         ReadOptionalUint32(r, out.authMask);
}

uint8_t ChooseSsh1Cipher(uint8_t (&order)[3], uint32_t cipherMask) {
  for (int i = 0; i < 3 && order[i] != 0; ++i) {
    const uint8_t c = order[i];
    const bool known = c == kSsh1CipherDes || c == kSsh1Cipher3Des || c == kSsh1CipherBlowfish;
    if (!known || !(cipherMask & (1u << c))) continue;
    // The chosen cipher moves to the front and the skipped ones keep their order: {Blowfish, 3DES,
    // DES} with only 3DES offered becomes {3DES, Blowfish, DES}.
    for (int j = i; j > 0; --j) order[j] = order[j - 1];
    order[0] = c;
    return c;
  }
  return 0;
}

void FilterSsh1AuthOrder(uint8_t (&order)[2], uint32_t authMask) {
  for (uint8_t& method : order) {
    if (method == 0) break;
    // Entries are cleared in place and nothing moves up: {3, 2} with only bit 2 set becomes {0,
    // 2}.
    if (method >= 32 || !(authMask & (1u << method))) method = 0;
  }
}

bool ComputeSsh1SessionId(const RSA* hostKey, const RSA* serverKey, const uint8_t (&cookie)[8],
                          uint8_t (&out)[16]) {
  if (!IsUsableSsh1Key(hostKey) || !IsUsableSsh1Key(serverKey)) return false;
  std::vector<uint8_t> host = ModulusBytes(hostKey), server = ModulusBytes(serverKey);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  if (!md) return false;
  unsigned int n = 0;
  // The server hashes the same bytes, so the order host modulus, server modulus, cookie is fixed.
  bool ok = EVP_DigestInit_ex(md, EVP_md5(), nullptr) && EVP_DigestUpdate(md, host.data(), host.size()) &&
            EVP_DigestUpdate(md, server.data(), server.size()) && EVP_DigestUpdate(md, cookie, sizeof(cookie)) &&
            EVP_DigestFinal_ex(md, out, &n) && n == 16;
  EVP_MD_CTX_free(md);
  return ok;
}

bool IsUsableSsh1Key(const RSA* key) {
  if (!key || !RSA_get0_n(key) || !RSA_get0_e(key)) return false;
  const int bits = BN_num_bits(RSA_get0_n(key));
  return bits > 0 && bits <= kSsh1MaxModulusBits && !BN_is_zero(RSA_get0_e(key));
}

bool EncryptSsh1SessionKey(const RSA* hostKey, const RSA* serverKey, const uint8_t (&sessionKey)[32],
                           const uint8_t (&sessionId)[16], IKwByteString& out) {
  out.Empty();
  if (!IsUsableSsh1Key(hostKey) || !IsUsableSsh1Key(serverKey)) return false;
  // The smaller key goes first because its output must fit under the other modulus: with a
  // 128-byte host key and a 96-byte server key, the server key encrypts first.
  const bool hostFirst = RSA_size(hostKey) <= RSA_size(serverKey);
  RSA* first = const_cast<RSA*>(hostFirst ? hostKey : serverKey);
  RSA* second = const_cast<RSA*>(hostFirst ? serverKey : hostKey);
  uint8_t key[32];
  std::memcpy(key, sessionKey, sizeof(key));
  // Only the first 16 of the 32 bytes change, and only in the local copy, which is wiped below.
  for (size_t i = 0; i < sizeof(sessionId); ++i) key[i] ^= sessionId[i];
  IKwMemBlock inner, outer;
  int32_t innerLength = 0, outerLength = 0;
  bool ok = RsaPublicEncrypt(first, key, sizeof(key), inner, innerLength) &&
            RsaPublicEncrypt(second, inner.data, size_t(innerLength), outer, outerLength) &&
            outerLength == RSA_size(second);
  SecureWipe(key, sizeof(key));
  if (ok) out.AppendBytes(reinterpret_cast<const char*>(outer.data), outerLength);
  return ok;
}

}  // namespace qvn
