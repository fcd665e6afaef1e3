/*
 * Checks the server's SSH1 host key against the known-hosts file. VerifyHostKey turns the key into
 * four text tokens and a fingerprint, hands them to the shared CheckKnownHostKey, and accepts the
 * key only when the answer is 1.
 */
#include "ssh/ssh1/ssh1_host_key_check.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rsa.h>

#include <vector>

#include "foundation/app_settings.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_transport.h"
#include "ssh/trust/host_key_check.h"

namespace qvn {

int32_t FormatBignumDecimal(const BIGNUM* number, IKwByteString& out) {
  out.Empty();
  if (!number) return 0;
  // BN_bn2dec allocates the text, so it is copied into `out` and released with OpenSSL's own free.
  char* text = BN_bn2dec(number);
  if (!text) return 0;
  out.Append(text);
  OPENSSL_free(text);
  return out.length;
}

void FormatSsh1Fingerprint(const RSA* key, IKwByteString& out) {
  out.Empty();
  const BIGNUM* n = key ? RSA_get0_n(key) : nullptr;
  const BIGNUM* e = key ? RSA_get0_e(key) : nullptr;
  if (!n || !e) return;
  // BN_bn2bin writes no leading zeros and no length, so n and e simply stand end to end: a
  // 1024-bit n and e = 65537 give 128 + 3 = 131 bytes.
  std::vector<uint8_t> bytes(size_t(BN_num_bytes(n) + BN_num_bytes(e)));
  const int nLength = BN_bn2bin(n, bytes.data());
  BN_bn2bin(e, bytes.data() + nLength);
  FormatMd5FingerprintOf(out, bytes.data(), bytes.size());
}

bool IKwSSH_v1::VerifyHostKey(const RSA* key) {
  const BIGNUM* n = key ? RSA_get0_n(key) : nullptr;
  const BIGNUM* e = key ? RSA_get0_e(key) : nullptr;
  // A null key also lands here, since n and e are then null.
  if (!n || !e || BN_num_bits(n) <= 0 || BN_is_zero(e)) {
    Disconnect(kHostKeyVerificationFailed, kEventError);
    return false;
  }
  if (!params_) return false;
  IKwWideString knownHosts;
  if (!GetSshFolderPath(knownHosts)) return false;
  knownHosts.Append(u"known_hosts");

  IKwByteString hostToken, bits, eText, nText, fingerprint;
  // When no known-hosts form of the name can be made, the plain host name serves as the token.
  if (!FormatKnownHostName(*params_, hostToken)) hostToken.CopyFrom(params_->host);
  // The bit count goes through a BIGNUM so that the same decimal formatter serves all three
  // numbers.
  BignumPtr bitCount(BN_new());
  if (!bitCount || !BN_set_word(bitCount.get(), static_cast<BN_ULONG>(BN_num_bits(n)))) return false;
  if (hostToken.IsEmpty() || params_->host.IsEmpty() || !FormatBignumDecimal(bitCount.get(), bits) ||
      !FormatBignumDecimal(e, eText) || !FormatBignumDecimal(n, nText))
    return false;
  FormatSsh1Fingerprint(key, fingerprint);

  // These arrays point into the local strings above, which must stay unchanged until
  // CheckKnownHostKey has returned.
  const char* tokens[] = {hostToken.GetString(), bits.GetString(), eText.GetString(), nText.GetString()};
  const int32_t lengths[] = {hostToken.length, bits.length, eText.length, nText.length};
  KnownHostQuery query;
  query.params = params_;
  query.knownHostsPath = knownHosts.GetString();
  query.tokens = tokens;
  query.lengths = lengths;
  query.keyIndex = 1;
  query.count = 4;
  query.keyType = "ssh-rsa1";
  query.fingerprint = fingerprint.GetString();
  query.protocol = "SSH1";
  query.disconnect = [this](const char* text, int32_t code) { Disconnect(text, code); };
  return CheckKnownHostKey(query) == 1;
}

}  // namespace qvn
