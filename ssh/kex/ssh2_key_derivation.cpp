/*
 * Expands the shared secret, exchange hash and session identifier into IVs, cipher keys and MAC
 * keys. The four functions for client and server differ in which object gets which letter and in
 * the cipher direction, so both ends derive the same key for the same traffic. KeyCipher and
 * KeyMac ask the algorithm object for its lengths, derive into buffers that are wiped on
 * destruction, and pass them to SetKey.
 */
#include "ssh/kex/ssh2_key_derivation.h"

#include <cstring>
#include <memory>
#include <new>

#include <openssl/sha.h>

#include "platform/secure_wipe.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "ssh/algorithms/ssh2_mac.h"

namespace qvn {

namespace {

// Derived key bytes, wiped when they go.
class SecretBytes {
 public:
  // One byte is allocated even for n = 0, so a null pointer from get() means a failed allocation,
  // which DeriveInto reports as false. size_ keeps the requested length.
  explicit SecretBytes(size_t n) : bytes_(new (std::nothrow) uint8_t[n ? n : 1]), size_(n) {}
  ~SecretBytes() {
    if (bytes_) SecureWipe(bytes_.get(), size_);
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  uint8_t* get() { return bytes_.get(); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  size_t size_;
};

bool DeriveInto(SecretBytes& out, size_t length, const IKwSsh2DerivationInput& in, char letter) {
  return out.get() &&
         DeriveSsh2Key(out.get(), length, in.H, in.hLength, in.K, in.kLength, in.sessionId, in.sessionIdLength, letter);
}

bool KeyCipher(const IKwSsh2DerivationInput& in, IKwSSH_v2_Cipher& cipher, char ivLetter, char keyLetter,
               bool encrypt) {
  // A negative length counts as zero. The derivation then succeeds without writing, and SetKey
  // still receives a non-null pointer.
  size_t ivLength = size_t(cipher.IvLength() > 0 ? cipher.IvLength() : 0);
  size_t keyLength = size_t(cipher.KeyLength() > 0 ? cipher.KeyLength() : 0);
  SecretBytes iv(ivLength), key(keyLength);
  // Both buffers are wiped and freed on return, so SetKey must not keep these pointers.
  return DeriveInto(iv, ivLength, in, ivLetter) && DeriveInto(key, keyLength, in, keyLetter) &&
         cipher.SetKey(key.get(), iv.get(), encrypt);
}

bool KeyMac(const IKwSsh2DerivationInput& in, IKwSSH_v2_MAC& mac, char letter) {
  size_t length = size_t(mac.keyLength > 0 ? mac.keyLength : 0);
  SecretBytes key(length);
  return DeriveInto(key, length, in, letter) && mac.SetKey(key.get());
}

}  // namespace

bool DeriveSsh2Key(uint8_t* out, size_t length, const uint8_t* H, size_t hLength, const uint8_t* K, size_t kLength,
                   const uint8_t* sessionId, size_t sessionIdLength, char letter) {
  // This test comes before the pointer checks, so an algorithm without an IV or key derives
  // successfully from nothing.
  if (length == 0) return true;
  if (!out || !H || !K) return false;
  uint8_t block[SHA_DIGEST_LENGTH];
  SHA_CTX ctx;
  bool ok = SHA1_Init(&ctx) && SHA1_Update(&ctx, K, kLength) && SHA1_Update(&ctx, H, hLength) &&
            SHA1_Update(&ctx, &letter, 1) && (sessionIdLength == 0 || SHA1_Update(&ctx, sessionId, sessionIdLength)) &&
            SHA1_Final(block, &ctx);
  size_t done = 0;
  // For 48 bytes the loop copies 20, 20 and 8. The second block hashes the first 20 bytes of
  // output, the third the first 40. Leaving as soon as done reaches length keeps a cut block from
  // being hashed.
  while (ok) {
    size_t take = length - done < sizeof(block) ? length - done : sizeof(block);
    std::memcpy(out + done, block, take);
    done += take;
    if (done == length) break;
    // Only whole blocks were kept so far, so `out` holds every byte
    // produced; the next block hashes all of them.
    ok = SHA1_Init(&ctx) && SHA1_Update(&ctx, K, kLength) && SHA1_Update(&ctx, H, hLength) &&
         SHA1_Update(&ctx, out, done) && SHA1_Final(block, &ctx);
  }
  SecureWipe(block, sizeof(block));
  SecureWipe(&ctx, sizeof(ctx));
  // A late digest failure would leave the earlier blocks in out, so the whole buffer is wiped and
  // no partial key remains.
  if (!ok) SecureWipe(out, length);
  return ok;
}

bool DeriveClientCipherKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_Cipher& outgoing,
                            IKwSSH_v2_Cipher& incoming) {
  // When the second step fails, the outgoing cipher is already keyed; false means that neither
  // object may be used.
  return KeyCipher(in, outgoing, 'A', 'C', true) && KeyCipher(in, incoming, 'B', 'D', false);
}

bool DeriveClientMacKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_MAC& outgoing, IKwSSH_v2_MAC& incoming) {
  return KeyMac(in, outgoing, 'E') && KeyMac(in, incoming, 'F');
}

bool DeriveServerCipherKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_Cipher& incoming,
                            IKwSSH_v2_Cipher& outgoing) {
  return KeyCipher(in, incoming, 'A', 'C', false) && KeyCipher(in, outgoing, 'B', 'D', true);
}

bool DeriveServerMacKeys(const IKwSsh2DerivationInput& in, IKwSSH_v2_MAC& incoming, IKwSSH_v2_MAC& outgoing) {
  return KeyMac(in, incoming, 'E') && KeyMac(in, outgoing, 'F');
}

}  // namespace qvn
