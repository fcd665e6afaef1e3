/*
 * Converts SSH1 RSA keys between OpenSSL objects and their byte form, and answers the SSH1 login
 * challenge with such a key. The encoders share one routine that sizes the block and then fills
 * it. Parsing goes in two stages: ParseSsh1PublicKey puts n and e into file.key, and
 * ParseSsh1PrivateKey needs them there to build the full key. Parsed numbers are views into the
 * input, so the input must stay alive until the key is built.
 */
#include "ssh/keys/ssh1_key_codec.h"

#include <climits>
#include <cstring>

#include <openssl/md5.h>

#include "ssh/crypto/key_component.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

bool ReadSsh1Mpint(SshReader& reader, KeyComponent& out) {
  const uint8_t* head;
  if (!reader.ReadBytes(2, head)) return false;
  // Rounds the bit count up to bytes: 17 bits give (17 + 7) / 8 = 3. The largest count, 65535,
  // gives 8192, so the later cast to int32_t fits.
  size_t bytes = ((size_t{head[0]} << 8 | head[1]) + 7) / 8;
  const uint8_t* data;
  if (!reader.ReadBytes(bytes, data)) return false;
  out = KeyComponent{bytes ? data : nullptr, static_cast<int32_t>(bytes)};
  return true;
}

int32_t EncodeSsh1Mpints(IKwMemBlock& out, const BIGNUM* const* numbers, int count, int32_t reserved) {
  int64_t total = 0;
  for (int i = 0; i < count; ++i) {
    int bits = numbers[i] ? BN_num_bits(numbers[i]) : 0;
    if (bits > 0xFFFF) return 0;
    // Two bytes of bit count plus the magnitude. The exponent 65537 has 17 bits and takes 2 + 3 =
    // 5 bytes: 00 11 01 00 01.
    total += 2 + (bits + 7) / 8;
  }
  if (reserved < 0 || total + reserved > INT32_MAX || !out.Resize(0, static_cast<int32_t>(total + reserved)))
    return 0;
  uint8_t* p = out.data + reserved;
  for (int i = 0; i < count; ++i) {
    int bits = numbers[i] ? BN_num_bits(numbers[i]) : 0;
    *p++ = static_cast<uint8_t>(bits >> 8);
    *p++ = static_cast<uint8_t>(bits);
    int n = (bits + 7) / 8;
    // BN_bn2bin writes exactly the n bytes counted in the first pass, so both loops must use the
    // same rounding.
    if (n > 0) BN_bn2bin(numbers[i], p);
    p += n;
  }
  return static_cast<int32_t>(total);
}

int32_t EncodeSsh1Modulus(IKwMemBlock& out, const RSA* key) {
  if (!key) return 0;
  const BIGNUM* n = RSA_get0_n(key);
  return EncodeSsh1Mpints(out, &n, 1, 0);
}

int32_t EncodeSsh1PublicKeyBlob(const RSA* key, IKwMemBlock& out) {
  if (!key || !RSA_get0_n(key)) return 0;
  const BIGNUM* numbers[] = {RSA_get0_e(key), RSA_get0_n(key)};
  // Four bytes are kept free in front for the bit count of n, which is stored once the block
  // exists.
  int32_t length = EncodeSsh1Mpints(out, numbers, 2, 4);
  if (length == 0) return 0;
  StoreUint32(out.data, static_cast<uint32_t>(BN_num_bits(RSA_get0_n(key))));
  return length + 4;
}

int32_t EncodeSsh1PrivateKeyBlob(const RSA* key, IKwMemBlock& out) {
  // Only d is required here. Another missing number is written with bit count 0, which
  // ParseSsh1PrivateKey would refuse.
  if (!key || !RSA_get0_d(key)) return 0;
  const BIGNUM* numbers[] = {RSA_get0_d(key), RSA_get0_iqmp(key), RSA_get0_q(key), RSA_get0_p(key)};
  return EncodeSsh1Mpints(out, numbers, 4, 0);
}

int32_t ParseSsh1PublicKey(size_t length, const uint8_t* bytes, IKwSsh1PrivateKeyFile& file, bool fileForm) {
  SshReader reader(bytes, length);
  KeyComponent n, e;
  if (fileForm) {
    if (!ReadSsh1Mpint(reader, n) || reader.Remaining() == 0) return -1;
    if (!ReadSsh1Mpint(reader, e) || reader.Remaining() == 0) return -1;
  } else {
    if (!reader.Skip(4) || !ReadSsh1Mpint(reader, e) || !ReadSsh1Mpint(reader, n)) return -1;
  }
  if (!n.HasBytes() || !e.HasBytes()) return -1;
  RsaPtr key = CreateRsaPublicKey(n, e);
  if (!key) return -1;
  // Replaced only after the new key was built, so a failed parse leaves the earlier key in place.
  file.key = std::move(key);

  // Taken before the comment is tried: if the comment cannot be read, the count still ends right
  // after e.
  size_t used = length - reader.Remaining();
  if (fileForm) {
    file.comment.Empty();
    const uint8_t* text;
    uint32_t textLength;
    if (reader.ReadString(text, textLength) && textLength <= INT32_MAX) {
      file.comment.Assign(reinterpret_cast<const char*>(text), static_cast<int32_t>(textLength));
      used = length - reader.Remaining();
    }
  }
  return static_cast<int32_t>(used);
}

int32_t ParseSsh1PrivateKey(size_t length, const uint8_t* bytes, IKwSsh1PrivateKeyFile& file) {
  if (!file.key || !RSA_get0_n(file.key.get()) || !RSA_get0_e(file.key.get())) return -1;
  SshReader reader(bytes, length);
  KeyComponent c[kRsaComponentCount];
  KeyComponent first, second;
  if (!ReadSsh1Mpint(reader, c[kRsaD]) || !ReadSsh1Mpint(reader, c[kRsaIqmp]) || !ReadSsh1Mpint(reader, first) ||
      !ReadSsh1Mpint(reader, second))
    return -1;
  if (!c[kRsaD].HasBytes() || !c[kRsaIqmp].HasBytes() || !first.HasBytes() || !second.HasBytes()) return -1;

  // Swapping the primes changes which one the stored inverse belongs to, so the order matters. The
  // first pass takes q then p, the second p then q.
  for (int order = 0; order < 2; ++order) {
    c[kRsaQ] = order == 0 ? first : second;
    c[kRsaP] = order == 0 ? second : first;
    RsaPtr key = BuildRsaPrivateKey(file.key.get(), c);
    // Each candidate borrows n and e from file.key, which is replaced only on success. After a
    // wrong pass phrase the public key is therefore still there for the next try.
    if (key && IsRsaPrivateKeyValid(key.get())) {
      file.key = std::move(key);
      // Bytes after the second prime, such as cipher padding, are accepted but not counted.
      return static_cast<int32_t>(length - reader.Remaining());
    }
  }
  return -1;
}

bool ComputeSsh1ChallengeResponse(const uint8_t* challenge, size_t challengeLength, IKwSsh1PrivateKeyFile& file,
                                  Ssh1ChallengeResponse& io) {
  IKwMemBlock plain;
  int32_t plainLength = 0;
  if (!RsaPrivateDecrypt(file.key.get(), challenge, challengeLength, plain, plainLength)) return false;
  // The challenge is a 256-bit number: servers encipher it without its
  // leading zero bytes and hash it as exactly 32 bytes, so it is put back
  // right-aligned (about one challenge in 256 starts with a zero byte).
  const uint8_t* value = plain.data;
  size_t length = size_t(plainLength);
  while (length > 0 && *value == 0) {
    ++value;
    --length;
  }
  // The length is checked after the zeros are gone, so a longer plaintext passes if its value
  // fits. It also keeps the offset below from going negative: 31 bytes start at index 1, 32 at
  // index 0.
  if (length == 0 || length > kSsh1ChallengeBytes) return false;
  uint8_t number[kSsh1ChallengeBytes] = {};
  std::memcpy(number + kSsh1ChallengeBytes - length, value, length);
  MD5_CTX md5;
  MD5_Init(&md5);
  MD5_Update(&md5, number, sizeof(number));
  MD5_Update(&md5, io.sessionId, sizeof(io.sessionId));
  MD5_Final(io.response, &md5);
  // OPENSSL_cleanse is used because a plain memset of data that is not read again may be optimized
  // away.
  OPENSSL_cleanse(&md5, sizeof(md5));
  OPENSSL_cleanse(number, sizeof(number));
  return true;
}

}  // namespace qvn
