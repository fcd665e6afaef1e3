/*
 * Checks that SSH-2 RSA and DSA host keys read and write the same key blobs as OpenSSH and verify
 * signatures made with the matching private keys. Most keys come from ssh-keygen; the helpers turn
 * its files into raw blobs, wrap signatures in the SSH wire format and copy results into vectors
 * that can be compared. A host key object starts empty, so it has to read a blob before it can
 * write one back or verify anything. The last test covers the big-integer encoding alone, without
 * a key.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "key_fixtures.h"
#include "ssh/keys/der_element.h"
#include "ssh/crypto/md5_fingerprint.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/codec/ssh2_mpint.h"
#include "ssh/codec/ssh_writer.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::vector<uint8_t> Base64(const std::string& text) {
  std::vector<uint8_t> out(text.size());
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  EXPECT_GT(n, 0);
  // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte per '=' is cut off again.
  // "AAA=" gives n = 3 and pad = 1, which leaves 2 bytes.
  size_t pad = text.size() - text.find_last_not_of('=') - 1;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The key blob of a ".pub" file ("type base64 comment").
std::vector<uint8_t> PublicBlob(const std::string& pubPath) {
  std::istringstream line(ReadWholeFile(pubPath));
  std::string type, base64;
  // Extraction stops at white space, so the comment after the base64 text is never read.
  line >> type >> base64;
  return Base64(base64);
}

// Returns an empty vector when the key has nothing to write, which is how a test sees that a key
// never accepted a blob.
std::vector<uint8_t> WriteBlob(IKwSSH_v2_HostKey& key) {
  IKwMemBlock block;
  int32_t length = 0;
  const char* name = nullptr;
  if (!key.WriteBlob(block, length, name)) return {};
  EXPECT_STREQ(name, key.GetName());
  return std::vector<uint8_t>(block.data, block.data + length);
}

// string type, string signature bytes
std::vector<uint8_t> SignatureBlob(const std::string& type, IKwSSH_v2_PrivateKeyAlgorithm& key,
                                   const std::string& data) {
  // The type label is independent of the signing key, so a test can put the wrong name on an
  // otherwise correct signature.
  const std::vector<uint8_t> sig = SignWith(key, data);
  IKwByteString out;
  SshWriter w(out);
  w.PutString(type);
  w.PutString(sig.data(), sig.size());
  return std::vector<uint8_t>(out.Bytes(), out.Bytes() + out.length);
}

int Verify(IKwSSH_v2_HostKey& key, const std::vector<uint8_t>& sig, const std::string& data) {
  return key.VerifySignature(sig.data(), sig.size(), reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

}  // namespace

TEST(HostKey, BlobsOfOpenSshKeysRoundTripWithTheirFingerprint) {
  TempDir dir;
  for (const char* type : {"rsa", "dsa"}) {
    SCOPED_TRACE(type);
    // ssh-keygen makes DSA keys of 1024 bits only.
    std::string pem = MakeSshKeygenKey(dir, std::string("host_") + type, type, type[0] == 'r' ? 2048 : 1024);
    std::vector<uint8_t> blob = PublicBlob(pem + ".pub");
    auto key = CreateHostKey(type[0] == 'r' ? "ssh-rsa" : "ssh-dss");
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->ReadBlob(blob.data(), blob.size()), 1);
    EXPECT_EQ(WriteBlob(*key), blob);

    // ssh-keygen -l -E md5 prints "bits MD5:xx:...:xx comment (TYPE)".
    std::string listed = MustRun("ssh-keygen -l -E md5 -f " + ShellQuote(pem + ".pub"));
    IKwByteString fingerprint;
    FormatMd5FingerprintOf(fingerprint, blob.data(), blob.size());
    EXPECT_EQ(fingerprint.length, kMd5FingerprintLength);
    // The prefix and the trailing space pin both ends, so a fingerprint that is cut short cannot
    // match.
    EXPECT_NE(listed.find(std::string("MD5:") + fingerprint.GetString() + " "), std::string::npos) << listed;
  }
}

TEST(HostKey, FactoryAndBlobTypeIgnoreCase) {
  // Whatever case was asked for, GetName() gives the lower-case name.
  EXPECT_STREQ(CreateHostKey("SSH-RSA")->GetName(), "ssh-rsa");
  EXPECT_STREQ(CreateHostKey("ssh-DSS")->GetName(), "ssh-dss");
  EXPECT_EQ(CreateHostKey("ssh-ed25519"), nullptr);
  EXPECT_EQ(CreateHostKey(nullptr), nullptr);

  IKwSSH_v2_PrivateKeyAlgorithm_RSA rsa;
  ASSERT_TRUE(rsa.Generate(1024));
  IKwByteString blob;
  SshWriter w(blob);
  w.PutString("SSH-RSA");
  uint8_t e[4], n[256];
  int eLength = BN_bn2bin(RSA_get0_e(rsa.key.get()), e), nLength = BN_bn2bin(RSA_get0_n(rsa.key.get()), n);
  // BN_bn2bin gives the bare magnitude. A 1024-bit n has its top bit set, so its mpint needs a
  // leading zero byte, or it would read back as negative.
  w.PutMpintMagnitude(e, static_cast<size_t>(eLength));
  w.PutMpintMagnitude(n, static_cast<size_t>(nLength));
  auto key = CreateHostKey("ssh-rsa");
  EXPECT_EQ(key->ReadBlob(blob.Bytes(), static_cast<size_t>(blob.length)), 1);
}

TEST(HostKey, MalformedBlobsAreRefusedAndKeepTheKeyHeldBefore) {
  TempDir dir;
  std::string pem = MakeSshKeygenKey(dir, "host_rsa", "rsa", 1024);
  std::vector<uint8_t> good = PublicBlob(pem + ".pub");
  auto key = CreateHostKey("ssh-rsa");
  ASSERT_EQ(key->ReadBlob(good.data(), good.size()), 1);

  std::vector<std::pair<const char*, std::vector<uint8_t>>> bad;
  std::vector<uint8_t> overlong = good;
  // The blob is 4+7 (type), 4+3 (e) and 4+129 (n), 151 bytes in all. The index comes to 21, the
  // low byte of n's length, which goes from 129 to 130.
  overlong[good.size() - 1 - 128 - 4 + 3] += 1;  // n's length one past the blob (1024-bit n: 129 bytes)
  bad.push_back({"length past the blob", overlong});
  std::vector<uint8_t> negative = good;
  // Offset 22 holds the zero sign byte of n; 0x80 there sets the sign bit.
  negative[4 + 7 + 4 + 3 + 4] = 0x80;  // first byte of n (after e = 01 00 01)
  bad.push_back({"negative n", negative});
  std::vector<uint8_t> otherType = good;
  otherType[4 + 4] = 'd';  // "ssh-dsa"
  bad.push_back({"other type", otherType});
  // Zero written with a leading zero byte is still zero: no key.
  IKwByteString zero;
  SshWriter zeroWriter(zero);
  zeroWriter.PutBytes(good.data(), 4 + 7 + 4 + 3);  // type and e
  zeroWriter.PutString("\0\0", 2);
  bad.push_back({"zero n", {zero.Bytes(), zero.Bytes() + zero.length}});
  // Covers each shorter prefix, from the empty blob to one lacking just its last byte.
  for (size_t cut = 0; cut < good.size(); ++cut) bad.push_back({"truncated", {good.begin(), good.begin() + cut}});

  for (const auto& [why, blob] : bad) {
    EXPECT_EQ(key->ReadBlob(blob.data(), blob.size()), 0) << why << " " << blob.size();
  }
  // All the refusals above hit this same object, so a ReadBlob that stored fields before it had
  // checked the whole blob would show up here.
  EXPECT_EQ(WriteBlob(*key), good);

  // A well-formed blob of the other key type is refused too, and the new object stays empty.
  auto dss = CreateHostKey("ssh-dss");
  EXPECT_EQ(dss->ReadBlob(good.data(), good.size()), 0);
  EXPECT_TRUE(WriteBlob(*dss).empty());
}

TEST(HostKey, SignaturesOverTheExchangeHashVerify) {
  TempDir dir;
  const std::string hash = "20-byte exchange hsh";
  struct Case {
    const char* type;
    const char* name;
    const char* kind;
  } cases[] = {{"rsa", "ssh-rsa", "rsa -traditional"}, {"dsa", "ssh-dss", "dsa"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string pem = MakeSshKeygenKey(dir, std::string("k_") + c.type, c.type, c.type[0] == 'r' ? 2048 : 1024);
    std::unique_ptr<IKwSSH_v2_PrivateKeyAlgorithm> signer;
    if (c.type[0] == 'r') {
      signer = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();
    } else {
      signer = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_DSA>();
    }
    ASSERT_TRUE(LoadPemThroughDer(pem, c.kind, *signer));
    auto key = CreateHostKey(c.name);
    std::vector<uint8_t> blob = PublicBlob(pem + ".pub");
    EXPECT_EQ(Verify(*key, SignatureBlob(c.name, *signer, hash), hash), 0);  // no key yet
    ASSERT_EQ(key->ReadBlob(blob.data(), blob.size()), 1);

    std::vector<uint8_t> sig = SignatureBlob(c.name, *signer, hash);
    EXPECT_EQ(Verify(*key, sig, hash), 1);
    EXPECT_EQ(Verify(*key, sig, hash + "x"), 0);
    // "ssh-ed2" is as long as the real names, so every length in the blob stays valid and only the
    // name can cause the refusal.
    EXPECT_EQ(Verify(*key, SignatureBlob("ssh-ed2", *signer, hash), hash), 0);
    std::vector<uint8_t> upper = sig;
    // Bytes 4 to 10 are the type name, after its four length bytes; the case of the name must not
    // matter.
    for (int i = 4; i < 11; ++i) upper[static_cast<size_t>(i)] = static_cast<uint8_t>(std::toupper(upper[i]));
    EXPECT_EQ(Verify(*key, upper, hash), 1);
    std::vector<uint8_t> extra = sig;  // signature string one byte longer
    extra.push_back(0);
    // Byte 14 is the low byte of the signature length (4 + 7 + 3). For RSA 2048 it turns 256 into
    // 257, which agrees with the added byte, so the blob is consistent and the signature's own
    // size has to be refused.
    extra[14] += 1;
    EXPECT_EQ(Verify(*key, extra, hash), 0);
    for (size_t cut = 0; cut < sig.size(); ++cut) {
      EXPECT_EQ(Verify(*key, {sig.begin(), sig.begin() + cut}, hash), 0) << cut;
    }
  }
}

TEST(HostKey, AppendSsh2MpintWritesTheSignByteOnlyWhenNeeded) {
  struct Case {
    // A value whose top bit is set, such as 0x80, gets a zero byte in front so that it does not
    // read as negative; 0x7F needs none, and zero has no bytes after its length.
    BN_ULONG value;
    std::vector<uint8_t> encoded;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {0x7F, {0, 0, 0, 1, 0x7F}},
      {0x80, {0, 0, 0, 2, 0x00, 0x80}},
      {0x1234, {0, 0, 0, 2, 0x12, 0x34}},
  };
  IKwMemBlock block;
  int32_t offset = 0;
  std::vector<uint8_t> all;
  for (const Case& c : cases) {
    BignumPtr n(BN_new());
    BN_set_word(n.get(), c.value);
    // Each call writes at offset and moves it on, so the block ends up holding the encodings back
    // to back: 4 + 5 + 6 + 6 = 21 bytes.
    ASSERT_TRUE(AppendSsh2Mpint(block, offset, n.get()));
    all.insert(all.end(), c.encoded.begin(), c.encoded.end());
  }
  ASSERT_EQ(offset, static_cast<int32_t>(all.size()));
  EXPECT_EQ(std::vector<uint8_t>(block.data, block.data + offset), all);
}
