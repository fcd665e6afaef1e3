/*
 * Checks private keys against two independent tools: openssl and puttygen create key files and
 * print their numbers, and the code under test must load the same numbers and exchange signatures
 * with openssl. The helpers convert between the forms each side uses, such as the fixed 40-byte
 * DSA signature blob and openssl's DER, or an SSH.com file and its bare key data. The other tests
 * save keys to blobs and reload them, and feed in damaged or shortened input that has to be
 * refused without leaving a key behind. Running them needs both command-line tools.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "key_fixtures.h"
#include "ssh/keys/der_element.h"
#include "ssh/crypto/dsa_key.h"
#include "ssh/keys/key_blob.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/private_key_rsa.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/codec/ssh_reader.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The key data of an unencrypted SSH.com private-key file, as its reader
// hands it to the key object: Base64 body, magic, total length, key type,
// cipher "none", key-data length, then the key data.
std::vector<uint8_t> SshComKeyData(const std::string& path) {
  std::string text = ReadWholeFile(path), body;
  // Starts after the first line, so the opening marker never reaches the loop, where its leading
  // dashes would end the scan at once.
  size_t pos = text.find('\n') + 1;
  bool continued = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("----", 0) == 0) break;
    // A colon cannot occur in Base64, so it marks a header line. A header ending in a backslash
    // runs on into the next line, which may hold no colon and would otherwise be taken for key
    // data.
    bool header = continued || line.find(':') != std::string::npos;
    continued = !line.empty() && line.back() == '\\';
    if (!header) body += line;
  }
  std::vector<uint8_t> decoded(body.size());
  int n = EVP_DecodeBlock(decoded.data(), reinterpret_cast<const uint8_t*>(body.data()), static_cast<int>(body.size()));
  EXPECT_GT(n, 0);
  // EVP_DecodeBlock counts padding as decoded zero bytes, so the '=' signs have to be subtracted.
  // For example, 8 characters ending in "==" decode to 6 bytes, of which 4 are data.
  size_t pad = body.size() - body.find_last_not_of('=') - 1;
  decoded.resize(static_cast<size_t>(n) - pad);
  SshReader r(decoded.data(), decoded.size());
  std::string type, cipher;
  uint32_t magic = 0, total, dataLength = 0;
  EXPECT_TRUE(r.ReadUint32(magic) && r.ReadUint32(total) && r.ReadString(type) && r.ReadString(cipher) &&
              r.ReadUint32(dataLength));
  EXPECT_EQ(magic, 0x3F6FF9EBu);
  EXPECT_EQ(cipher, "none");
  // The reads above moved the reader past the key-data length, so what remains starts at the key
  // data itself.
  return std::vector<uint8_t>(r.Position(), r.Position() + r.Remaining());
}

std::vector<uint8_t> SaveBlob(const IKwSSH_v2_PrivateKeyAlgorithm& key) {
  IKwMemBlock block;
  // The return value, not the block, tells how many bytes were written. They are copied out
  // because the block is local to this helper.
  int32_t n = key.SaveBlob(block);
  return std::vector<uint8_t>(block.data, block.data + n);
}

// ssh-dss blob (r || s) as the DER DSA-Sig that openssl dgst reads, and back.
std::vector<uint8_t> BlobToDer(const std::vector<uint8_t>& blob) {
  DSA_SIG* sig = DSA_SIG_new();
  // DSA_SIG_set0 takes ownership of both numbers, so DSA_SIG_free releases them and they must not
  // be freed separately.
  DSA_SIG_set0(sig, BN_bin2bn(blob.data(), 20, nullptr), BN_bin2bn(blob.data() + 20, 20, nullptr));
  unsigned char* der = nullptr;
  // With a null output pointer i2d_DSA_SIG allocates the buffer itself, which is why it is
  // released with OPENSSL_free after the copy.
  int n = i2d_DSA_SIG(sig, &der);
  std::vector<uint8_t> out(der, der + n);
  OPENSSL_free(der);
  DSA_SIG_free(sig);
  return out;
}

std::vector<uint8_t> DerToBlob(const std::vector<uint8_t>& der) {
  // d2i_DSA_SIG advances the pointer it is given, so it gets a separate variable.
  const unsigned char* p = der.data();
  DSA_SIG* sig = d2i_DSA_SIG(nullptr, &p, static_cast<long>(der.size()));
  std::vector<uint8_t> blob(40);
  const BIGNUM *r, *s;
  DSA_SIG_get0(sig, &r, &s);
  // DER drops leading zeros, and BN_bn2binpad puts them back: a 19-byte r becomes one zero byte
  // followed by its 19 bytes. Both numbers still belong to sig, so they are written out before it
  // is freed.
  BN_bn2binpad(r, blob.data(), 20);
  BN_bn2binpad(s, blob.data() + 20, 20);
  DSA_SIG_free(sig);
  return blob;
}

// Decides by the text openssl prints, so a command that fails to run also counts as not verified.
bool OpenSslVerifies(const TempDir& dir, const std::string& pubPem, const std::vector<uint8_t>& derSig,
                     const std::string& messagePath) {
  std::string sigPath = dir.write("sig.der", std::string(derSig.begin(), derSig.end()));
  std::string verdict;
  RunCommand("openssl dgst -sha1 -verify " + ShellQuote(pubPem) + " -signature " + ShellQuote(sigPath) + " " +
                 ShellQuote(messagePath),
             &verdict);
  return verdict.find("Verified OK") != std::string::npos;
}

}  // namespace

TEST(PrivateKey, DsaNumbersAndSignaturesMatchOpenSsl) {
  TempDir dir;
  std::string pem = MakeSshKeygenKey(dir, "id_dsa", "dsa", 1024);
  IKwSSH_v2_PrivateKeyAlgorithm_DSA key;
  ASSERT_TRUE(LoadPemThroughDer(pem, "dsa", key));
  auto numbers = PkeyTextNumbers(pem);
  const BIGNUM *p, *q, *g, *y, *x;
  // The get0 calls lend pointers into the key object, which stay valid only as long as key holds
  // it.
  DSA_get0_pqg(key.key.get(), &p, &q, &g);
  DSA_get0_key(key.key.get(), &y, &x);
  EXPECT_EQ(BnHex(p), numbers["P"]);
  EXPECT_EQ(BnHex(q), numbers["Q"]);
  EXPECT_EQ(BnHex(g), numbers["G"]);
  EXPECT_EQ(BnHex(y), numbers["pub"]);
  EXPECT_EQ(BnHex(x), numbers["priv"]);

  std::string pub = dir.file("pub.pem");
  MustRun("openssl dsa -in " + ShellQuote(pem) + " -pubout -out " + ShellQuote(pub));
  const std::string message = "session id and request";
  std::string messagePath = dir.write("message", message);
  const auto* data = reinterpret_cast<const uint8_t*>(message.data());

  // openssl's signature, turned into the 40-byte blob, verifies here.
  MustRun("openssl dgst -sha1 -sign " + ShellQuote(pem) + " -out " + ShellQuote(dir.file("theirs")) + " " +
          ShellQuote(messagePath));
  std::vector<uint8_t> theirs = DerToBlob(Bytes(ReadWholeFile(dir.file("theirs"))));
  EXPECT_TRUE(DsaVerifySha1(key.key.get(), theirs.data(), theirs.size(), data, message.size()));
  // One byte less than the 40 of r and s must be refused on length, although the bytes that are
  // left are genuine.
  EXPECT_FALSE(DsaVerifySha1(key.key.get(), theirs.data(), 39, data, message.size()));

  // Ours verify with openssl, also when r or s is short and must stay
  // right-aligned in its 20 bytes.
  bool shortR = false, shortS = false;
  // This relies on each signature being different. r and s lie below a 160-bit q, so either starts
  // with a zero byte about once in 128 to 256 signatures, and 20000 tries make missing one very
  // unlikely.
  for (int i = 0; i < 20000 && !(shortR && shortS); ++i) {
    std::vector<uint8_t> sig = SignWith(key, message);
    ASSERT_EQ(sig.size(), 40u);
    bool isShortR = sig[0] == 0, isShortS = sig[20] == 0;
    // Starting openssl is slow, so only the first signature, the first with a short r and the
    // first with a short s go on to be verified. A second short r, with s still of full length, is
    // skipped.
    if (i > 0 && !(isShortR && !shortR) && !(isShortS && !shortS)) continue;
    EXPECT_TRUE(DsaVerifySha1(key.key.get(), sig.data(), sig.size(), data, message.size()));
    EXPECT_TRUE(OpenSslVerifies(dir, pub, BlobToDer(sig), messagePath)) << "r short " << isShortR << " s short "
                                                                         << isShortS;
    shortR |= isShortR;
    shortS |= isShortS;
  }
  // Fails when the tries ran out before both short forms appeared, since the alignment would then
  // have gone untested.
  EXPECT_TRUE(shortR && shortS);
}

TEST(PrivateKey, BlobRoundTripKeepsTheKey) {
  IKwPrivateKeyFile holder;
  const std::string message = "sign me";

  IKwSSH_v2_PrivateKeyAlgorithm_RSA rsa;
  ASSERT_TRUE(rsa.Generate(1024));
  std::vector<uint8_t> rsaBlob = SaveBlob(rsa);
  ASSERT_EQ(rsaBlob[0], kKeyBlobTagRsa);
  ASSERT_TRUE(CreatePrivateKeyFromBlob(rsaBlob.data(), holder, static_cast<int32_t>(rsaBlob.size())));
  ASSERT_EQ(holder.key->GetKeyType(), kPrivateKeyTypeRsa);
  // dmp1 and dmq1 are recomputed on load; the signature is the same.
  EXPECT_EQ(SignWith(*holder.key, message), SignWith(rsa, message));
  EXPECT_EQ(SaveBlob(*holder.key), rsaBlob);

  IKwSSH_v2_PrivateKeyAlgorithm_DSA dsa;
  ASSERT_TRUE(dsa.Generate(1024));
  std::vector<uint8_t> dsaBlob = SaveBlob(dsa);
  // Loads into the holder that still has the RSA key, so this also shows that a new load replaces
  // a key of another type.
  ASSERT_TRUE(CreatePrivateKeyFromBlob(dsaBlob.data(), holder, static_cast<int32_t>(dsaBlob.size())));
  ASSERT_EQ(holder.key->GetKeyType(), kPrivateKeyTypeDsa);
  EXPECT_EQ(SaveBlob(*holder.key), dsaBlob);
  // DSA signatures vary from one call to the next, so they cannot be compared byte for byte as the
  // RSA ones are. The original key verifies what the reloaded key signed.
  std::vector<uint8_t> sig = SignWith(*holder.key, message);
  EXPECT_TRUE(DsaVerifySha1(dsa.key.get(), sig.data(), sig.size(), reinterpret_cast<const uint8_t*>(message.data()),
                            message.size()));
}

TEST(PrivateKey, BadBlobsLeaveTheHolderWithoutAKey) {
  IKwSSH_v2_PrivateKeyAlgorithm_RSA rsa;
  ASSERT_TRUE(rsa.Generate(1024));
  const std::vector<uint8_t> good = SaveBlob(rsa);
  IKwPrivateKeyFile holder;
  // Puts a key object into the holder before every attempt, so a null key afterwards proves that
  // the failed call removed it.
  auto refused = [&](const std::vector<uint8_t>& blob, const char* why) {
    holder.key = std::make_unique<IKwSSH_v2_PrivateKeyAlgorithm_RSA>();  // a key from before
    EXPECT_FALSE(CreatePrivateKeyFromBlob(blob.data(), holder, static_cast<int32_t>(blob.size()))) << why;
    EXPECT_EQ(holder.key, nullptr) << why;
  };
  std::vector<uint8_t> tag3 = good;
  tag3[0] = 3;
  refused(tag3, "tag 3");
  refused({kKeyBlobTagRsa}, "one byte");
  std::vector<uint8_t> changed = good;
  // The blob keeps its size and its length fields, so only a check of the numbers against each
  // other can refuse it.
  changed[good.size() - 1] ^= 0x01;  // q no longer divides n
  refused(changed, "inconsistent numbers");
  // Every cut of the blob is refused, never read past.
  for (size_t cut = 1; cut < good.size(); ++cut) {
    // Each cut is copied into a vector of its own, so the bytes after the cut are not simply the
    // rest of the good blob.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
    ASSERT_NO_FATAL_FAILURE(refused(truncated, "truncated"));
  }
  EXPECT_FALSE(CreatePrivateKeyFromBlob(nullptr, holder, 10));
}

TEST(PrivateKey, SplitKeyBlobStringsNeedsEveryByte) {
  // Two strings: "ab" and "xyz".
  const std::vector<uint8_t> blob = {0, 0, 0, 2, 'a', 'b', 0, 0, 0, 3, 'x', 'y', 'z'};
  // Gives the target index for each string in turn: the first string, "ab", goes to c[1] and the
  // second, "xyz", to c[0]. No string is assigned to c[2], so it must stay empty.
  const int slots[] = {1, 0};
  KeyComponent c[3];
  ASSERT_TRUE(SplitKeyBlobStrings(3, blob.data(), blob.size(), c, slots, 2));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c[1].data), static_cast<size_t>(c[1].length)), "ab");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c[0].data), static_cast<size_t>(c[0].length)), "xyz");
  EXPECT_FALSE(c[2].HasBytes());

  std::vector<uint8_t> oneTooLong = blob;
  // Byte 9 is the low byte of the second length, after 4 + 2 + 3 bytes. It now announces 4 bytes
  // where only 3 follow.
  oneTooLong[9] = 4;
  EXPECT_FALSE(SplitKeyBlobStrings(3, oneTooLong.data(), oneTooLong.size(), c, slots, 2));
  EXPECT_FALSE(SplitKeyBlobStrings(3, blob.data(), 8, c, slots, 2));  // second length field cut
}

TEST(PrivateKey, SshComKeyDataLoadsWithItsExponent) {
  TempDir dir;
  // Handing puttygen an empty passphrase file makes it write an unencrypted key without prompting,
  // which SshComKeyData needs because it expects cipher "none".
  const std::string empty = dir.write("empty-passphrase", "");
  struct Case {
    std::string name;
    std::string sshcom;
    bool rsa;
  };
  std::vector<Case> cases;
  auto generated = [&](const std::string& name, const std::string& type, int bits) {
    std::string path = dir.file(name);
    MustRun("puttygen -q -t " + type + " -b " + std::to_string(bits) + " -O private-sshcom -o " + ShellQuote(path) +
            " --new-passphrase " + ShellQuote(empty) + " </dev/null");
    cases.push_back({name, path, type == "rsa"});
  };
  generated("rsa-65537", "rsa", 2048);
  generated("dsa", "dsa", 1024);
  // One-byte exponents below and above 30 are read by their bit count.
  for (int e : {3, 17, 35}) {
    std::string name = "rsa-e" + std::to_string(e);
    // openssl creates these keys because it can be told which exponent to use, and puttygen then
    // only converts them. The exponents 3, 17 and 35 have 2, 5 and 6 bits.
    std::string pem = MakeOpenSslRsaKey(dir, name + ".pem", 1024, e);
    MustRun("puttygen " + ShellQuote(pem) + " -O private-sshcom -o " + ShellQuote(dir.file(name)) +
            " --new-passphrase " + ShellQuote(empty) + " </dev/null");
    cases.push_back({name, dir.file(name), true});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> data = SshComKeyData(c.sshcom);
    // puttygen reads the same file, so the expected numbers do not depend on the parser being
    // tested.
    auto numbers = PuttygenTextNumbers(c.sshcom);
    if (c.rsa) {
      IKwSSH_v2_PrivateKeyAlgorithm_RSA key;
      ASSERT_TRUE(key.LoadSshCom(data.data(), data.size()));
      const BIGNUM *n, *e, *d, *p, *q, *iqmp;
      RSA_get0_key(key.key.get(), &n, &e, &d);
      RSA_get0_factors(key.key.get(), &p, &q);
      RSA_get0_crt_params(key.key.get(), nullptr, nullptr, &iqmp);
      EXPECT_EQ(BnHex(n), numbers["public_modulus"]);
      EXPECT_EQ(BnHex(e), numbers["public_exponent"]);
      EXPECT_EQ(BnHex(d), numbers["private_exponent"]);
      EXPECT_EQ(BnHex(p), numbers["private_p"]);
      EXPECT_EQ(BnHex(q), numbers["private_q"]);
      EXPECT_EQ(BnHex(iqmp), numbers["private_inverse_q_mod_p"]);
    } else {
      IKwSSH_v2_PrivateKeyAlgorithm_DSA key;
      ASSERT_TRUE(key.LoadSshCom(data.data(), data.size()));
      const BIGNUM *p, *q, *g, *y, *x;
      DSA_get0_pqg(key.key.get(), &p, &q, &g);
      DSA_get0_key(key.key.get(), &y, &x);
      EXPECT_EQ(BnHex(p), numbers["p"]);
      EXPECT_EQ(BnHex(q), numbers["q"]);
      EXPECT_EQ(BnHex(g), numbers["g"]);
      EXPECT_EQ(BnHex(y), numbers["public_y"]);
      EXPECT_EQ(BnHex(x), numbers["private_x"]);
    }
    // Cut short, the same data is refused.
    IKwSSH_v2_PrivateKeyAlgorithm_RSA rsa;
    IKwSSH_v2_PrivateKeyAlgorithm_DSA dsa;
    // The cast gives both branches the common base type; without it the conditional would have two
    // unrelated class types and not compile.
    IKwSSH_v2_PrivateKeyAlgorithm& shorter = c.rsa ? static_cast<IKwSSH_v2_PrivateKeyAlgorithm&>(rsa) : dsa;
    EXPECT_FALSE(shorter.LoadSshCom(data.data(), data.size() / 2));
    // The object is new, so this shows that a refused load does not leave a partly filled key.
    EXPECT_FALSE(shorter.HasKey());
  }
}

TEST(PrivateKey, GeneratedKeysSign) {
  IKwSSH_v2_PrivateKeyAlgorithm_RSA rsa;
  ASSERT_TRUE(rsa.Generate(2048));
  EXPECT_EQ(RSA_bits(rsa.key.get()), 2048);
  std::vector<uint8_t> sig = SignWith(rsa, "m");
  // RsaVerifySha1 takes the message before the signature, while DsaVerifySha1 below takes the
  // signature first. Both orders have the same parameter types, so swapping them would still
  // compile.
  EXPECT_TRUE(RsaVerifySha1(rsa.key.get(), reinterpret_cast<const uint8_t*>("m"), 1, sig.data(), sig.size()));

  IKwSSH_v2_PrivateKeyAlgorithm_DSA dsa;
  ASSERT_TRUE(dsa.Generate(1024));
  EXPECT_EQ(DSA_bits(dsa.key.get()), 1024);
  sig = SignWith(dsa, "m");
  EXPECT_TRUE(DsaVerifySha1(dsa.key.get(), sig.data(), sig.size(), reinterpret_cast<const uint8_t*>("m"), 1));
}
