/*
 * Checks the RSA key object and the free signing, verifying and encrypting functions around it
 * against a second implementation. Keys made by external tools are loaded, their numbers compared
 * with those openssl prints, and signatures and ciphertexts passed in both directions between this
 * code and the openssl command line. Verification is also fed blocks built by hand and turned into
 * signatures with the private key, so each case departs from the valid encoding in one chosen way.
 * The tests share no state: each makes its own key and, where files are needed, its own temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <openssl/sha.h>

#include "key_fixtures.h"
#include "ssh/keys/der_element.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/crypto/rsa_key.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Loads a traditional PEM RSA key through its DER form, as the key-file
// reader hands it to the key object.
bool LoadRsaFromPem(const std::string& pem, IKwSSH_v2_PrivateKeyAlgorithm_RSA& key) {
  return LoadPemThroughDer(pem, "rsa -traditional", key);
}

// A "signature" whose public-key operation gives exactly the block.
std::vector<uint8_t> ForgeFromBlock(RSA* key, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> sig(static_cast<size_t>(RSA_size(key)));
  // With RSA_NO_PADDING the block must be exactly RSA_size(key) bytes long and, read as a number,
  // lie below the modulus. The leading 0x00 of the blocks built here ensures the second condition.
  int n = RSA_private_encrypt(static_cast<int>(block.size()), block.data(), sig.data(), key, RSA_NO_PADDING);
  EXPECT_EQ(n, RSA_size(key));
  return sig;
}

std::vector<uint8_t> DigestInfo(const std::string& message) {
  std::vector<uint8_t> info(kSha1DigestInfoPrefix, kSha1DigestInfoPrefix + sizeof(kSha1DigestInfoPrefix));
  info.resize(kSha1DigestInfoLength);
  // SHA1 writes 20 bytes behind the 15-byte prefix, so the buffer must already have its full 35
  // bytes; hence the resize comes first.
  SHA1(reinterpret_cast<const uint8_t*>(message.data()), message.size(), info.data() + 15);
  return info;
}

}  // namespace

TEST(RsaKey, SignaturesAndNumbersMatchOpenSsl) {
  TempDir dir;
  const std::string keys[] = {MakeSshKeygenKey(dir, "id_rsa", "rsa", 2048),
                              MakeOpenSslRsaKey(dir, "e3.pem", 1024, 3)};
  const std::string message = "data to be signed\n";
  const std::string messagePath = dir.write("message", message);
  for (const std::string& pem : keys) {
    SCOPED_TRACE(pem);
    IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
    ASSERT_TRUE(LoadRsaFromPem(pem, key));

    auto numbers = PkeyTextNumbers(pem);
    // The get0 calls lend pointers that the RSA object still owns, so nothing here is freed and
    // key must outlive them.
    const BIGNUM *n, *e, *d, *p, *q, *dmp1, *dmq1, *iqmp;
    RSA_get0_key(key.key.get(), &n, &e, &d);
    RSA_get0_factors(key.key.get(), &p, &q);
    RSA_get0_crt_params(key.key.get(), &dmp1, &dmq1, &iqmp);
    EXPECT_EQ(BnHex(n), numbers["modulus"]);
    EXPECT_EQ(BnHex(e), numbers["publicExponent"]);
    EXPECT_EQ(BnHex(d), numbers["privateExponent"]);
    EXPECT_EQ(BnHex(p), numbers["prime1"]);
    EXPECT_EQ(BnHex(q), numbers["prime2"]);
    EXPECT_EQ(BnHex(dmp1), numbers["exponent1"]);
    EXPECT_EQ(BnHex(dmq1), numbers["exponent2"]);
    EXPECT_EQ(BnHex(iqmp), numbers["coefficient"]);

    // PKCS#1 v1.5 signatures are deterministic: ours equals openssl's.
    std::vector<uint8_t> ours = SignWith(key, message);
    MustRun("openssl dgst -sha1 -sign " + ShellQuote(pem) + " -out " + ShellQuote(dir.file("theirs")) + " " +
            ShellQuote(messagePath));
    std::vector<uint8_t> theirs = Bytes(ReadWholeFile(dir.file("theirs")));
    EXPECT_EQ(ours, theirs);

    // The remaining steps cross over: openssl verifies our signature with only the public half of
    // the key, then our verifier checks the one openssl made.
    dir.write("ours", std::string(ours.begin(), ours.end()));
    MustRun("openssl rsa -in " + ShellQuote(pem) + " -pubout -out " + ShellQuote(dir.file("pub.pem")));
    std::string verdict = MustRun("openssl dgst -sha1 -verify " + ShellQuote(dir.file("pub.pem")) + " -signature " +
                                  ShellQuote(dir.file("ours")) + " " + ShellQuote(messagePath));
    EXPECT_NE(verdict.find("Verified OK"), std::string::npos) << verdict;
    EXPECT_TRUE(RsaVerifySha1(key.key.get(), reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                              theirs.data(), theirs.size()));
  }
}

TEST(RsaKey, VerificationAcceptsOnlyTheExactEncoding) {
  IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
  ASSERT_TRUE(key.Generate(1024));
  RSA* rsa = key.key.get();
  const size_t k = static_cast<size_t>(RSA_size(rsa));
  const std::string message = "exchange hash";
  const std::vector<uint8_t> info = DigestInfo(message);

  // Builds 00 01, the FF run, 00, then the DigestInfo with optional bytes before and after it.
  // Callers must choose the counts so that the total is k, or the unpadded RSA operation in
  // ForgeFromBlock refuses the block.
  auto block = [&](size_t ffCount, const std::vector<uint8_t>& between, const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> b = {0x00, 0x01};
    b.insert(b.end(), ffCount, 0xFF);
    b.push_back(0x00);
    b.insert(b.end(), between.begin(), between.end());
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // Three bytes go to 00 01 and the closing 00. For the 1024-bit key k is 128 and the DigestInfo
  // 35 bytes, which leaves 90 bytes of FF.
  const size_t fullPad = k - 3 - info.size();

  std::vector<uint8_t> valid = SignWith(key, message);
  // Has the same length as a signature that lost a leading zero, but a different numeric value, so
  // tolerance for that form must not let it through.
  std::vector<uint8_t> lastByteDropped(valid.begin(), valid.end() - 1);
  std::vector<uint8_t> tooLong = valid;
  // The added zero leaves the numeric value unchanged; only the length, k + 1, can give this one
  // away.
  tooLong.insert(tooLong.begin(), 0x00);
  std::vector<uint8_t> wrongType = block(fullPad, {}, {});
  wrongType[1] = 0x02;
  std::vector<uint8_t> brokenPad = block(fullPad, {}, {});
  // Index 5 is the fourth padding byte, since the FF run starts at index 2.
  brokenPad[5] = 0xFE;
  std::vector<uint8_t> modulus(k);
  // A signature must be a number below the modulus, and the modulus itself is the smallest value
  // out of range.
  BN_bn2binpad(RSA_get0_n(rsa), modulus.data(), static_cast<int>(k));

  // The forged cases keep the block at 128 bytes. The extra-byte case has 89 FF bytes plus one 00
  // in place of 90 FF bytes. The short-padding case has 7 FF bytes and 83 trailing bytes: 2 + 7 +
  // 1 + 35 + 83 = 128. A check that only looked for the DigestInfo after the padding, without
  // requiring it to end the block, would accept that one.
  struct Case {
    const char* name;
    std::vector<uint8_t> signature;
    bool ok;
  } cases[] = {
      {"our own signature", valid, true},
      {"the exact block", ForgeFromBlock(rsa, block(fullPad, {}, {})), true},
      {"one byte short", lastByteDropped, false},
      {"longer than the modulus", tooLong, false},
      {"a byte between the padding and the DigestInfo", ForgeFromBlock(rsa, block(fullPad - 1, {0x00}, {})), false},
      {"short padding with bytes after the DigestInfo", ForgeFromBlock(rsa, block(7, {}, std::vector<uint8_t>(fullPad - 7, 0xAB))), false},
      {"block type 2", ForgeFromBlock(rsa, wrongType), false},
      {"a padding byte not FF", ForgeFromBlock(rsa, brokenPad), false},
      {"the modulus itself", modulus, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RsaVerifySha1(rsa, reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                            c.signature.data(), c.signature.size()),
              c.ok)
        << c.name;
  }
  // The signature is genuine but belongs to another message, so here the digest comparison alone
  // has to fail.
  EXPECT_FALSE(RsaVerifySha1(rsa, reinterpret_cast<const uint8_t*>("other"), 5, valid.data(), valid.size()));
}

TEST(RsaKey, SignatureSentWithoutItsLeadingZeroVerifies) {
  IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
  ASSERT_TRUE(key.Generate(1024));
  // About one signature in 256 starts with a zero byte; peers send those
  // one byte short.
  for (int i = 0; i < 20000; ++i) {
    std::string message = "message " + std::to_string(i);
    std::vector<uint8_t> sig = SignWith(key, message);
    ASSERT_EQ(sig.size(), static_cast<size_t>(RSA_size(key.key.get())));
    // Only the first signature with a zero in front is examined; the test returns after it. The
    // size assertion above matters here, because a signer that dropped leading zeros itself would
    // make this byte meaningless.
    if (sig[0] != 0) continue;
    // The 127 remaining bytes stand for the same number as the full 128, so both forms must
    // verify.
    EXPECT_TRUE(RsaVerifySha1(key.key.get(), reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                              sig.data() + 1, sig.size() - 1));
    EXPECT_TRUE(RsaVerifySha1(key.key.get(), reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                              sig.data(), sig.size()));
    return;
  }
  // With 20000 tries at about 1 in 256, some 78 hits are expected, so getting here points to a
  // fault rather than bad luck.
  FAIL() << "no signature with a leading zero byte";
}

TEST(RsaKey, Pkcs1EncryptionInteroperatesWithOpenSsl) {
  TempDir dir;
  std::string pem = MakeOpenSslRsaKey(dir, "k.pem", 1024, 65537);
  IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
  ASSERT_TRUE(LoadRsaFromPem(pem, key));
  const std::string secret = "a 32-byte SSH1 session key......";

  IKwMemBlock cipher;
  int32_t cipherLength = 0;
  ASSERT_TRUE(RsaPublicEncrypt(key.key.get(), reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), cipher,
                               cipherLength));
  EXPECT_EQ(cipherLength, RSA_size(key.key.get()));
  // The padding holds random bytes, so two encryptions of one secret differ and ciphertexts cannot
  // be compared as signatures are. Each side decrypts the other's output instead.
  dir.write("ours.bin", std::string(reinterpret_cast<char*>(cipher.data), static_cast<size_t>(cipherLength)));
  EXPECT_EQ(MustRun("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey " + ShellQuote(pem) + " -in " +
                    ShellQuote(dir.file("ours.bin"))),
            secret);

  dir.write("plain", secret);
  MustRun("openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey " + ShellQuote(pem) + " -in " +
          ShellQuote(dir.file("plain")) + " -out " + ShellQuote(dir.file("theirs.bin")));
  std::vector<uint8_t> theirs = Bytes(ReadWholeFile(dir.file("theirs.bin")));
  IKwMemBlock plain;
  int32_t plainLength = 0;
  ASSERT_TRUE(RsaPrivateDecrypt(key.key.get(), theirs.data(), theirs.size(), plain, plainLength));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.data), static_cast<size_t>(plainLength)), secret);

  // PKCS#1 v1.5 leaves 11 bytes of the modulus to the padding.
  std::vector<uint8_t> tooLong(static_cast<size_t>(RSA_size(key.key.get())) - 10, 0x41);
  // For this 128-byte modulus the longest message is 117 bytes; the buffer holds 118, one too
  // many.
  EXPECT_FALSE(RsaPublicEncrypt(key.key.get(), tooLong.data(), tooLong.size(), cipher, cipherLength));
}
