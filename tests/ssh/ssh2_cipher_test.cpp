// Known answers for every SSH2 cipher and the SSH1 cipher records. The
// expected texts were computed with `openssl enc -<cipher> -K <key> -iv <iv>
// -nopad` (with `-provider legacy -provider default` for 3DES, Blowfish,
// CAST5 and RC4); the SSH1 ones with three `openssl enc -des-cbc` passes and
// with python's Blowfish over byte-swapped words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssh/crypto/cipher_glue.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/algorithms/ssh2_cipher.h"
#include "support/hex_text.h"

using namespace qvn;
using qvn::test::FromHex;
using qvn::test::ToHex;

namespace {

std::vector<uint8_t> Plain(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

std::vector<uint8_t> KeyBytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x10 + i);
  return v;
}

std::vector<uint8_t> IvBytes(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0xA0 + i);
  return v;
}

struct Kat {
  const char* name;
  int block, key, iv;
  size_t length;
  const char* cipherText;
};

const Kat kKats[] = {
    {"aes128-cbc", 16, 16, 16, 80, "24d1a3991ab84cabe730fdba4400b9f9ae7ff0c0e21d4e4e37b99c430bd96a1f20fa5f7465efb3ba3d24273fafb8f9e4f8b89815f2168f4ce7c08b4c6169c9216b15ed4e5763d1d8aceb93bb7440e587"},
    {"aes192-cbc", 16, 24, 16, 80, "11567646d6d24e18435693a071076b25c3094a383ca045bcdd0b3dc292856015262a51bd1058ccd2023c673948a6a5d205c5497d88e707c7d5163776bd942c470214398f4114032c4f124f2763d9ff2d"},
    {"aes256-cbc", 16, 32, 16, 80, "eef29ed71a77705801ebb2d04790aa16db87193dd1feea28a938eb56e44a500a7caddb5b1e2bf82d0280639db943c3ad281617a0293865fb020677fa0235d7bcb9c6c11416edb8bac3666ea1060eefeb"},
    {"rijndael-cbc@lysator.liu.se", 16, 32, 16, 80, "eef29ed71a77705801ebb2d04790aa16db87193dd1feea28a938eb56e44a500a7caddb5b1e2bf82d0280639db943c3ad281617a0293865fb020677fa0235d7bcb9c6c11416edb8bac3666ea1060eefeb"},
    {"aes128-ctr", 16, 16, 16, 77, "c221f66873b075a1f8aae82c23b9031d10ad05d6a87529395303f791d866e387b1098b37c35c6bb7cdae2cdcb598d15e0b3ec93347c4963ecba711f6c6fef67fab0f393608d2d2d6f4a1e0d677"},
    {"aes192-ctr", 16, 24, 16, 77, "eeeda7f451ae14106238d183f17f699aad06332450fef5f993091524b0e34bf012873d100f5e03c9f1d85fd8dcc33a2c924aa5af6b7d6367a402df57b89bbce6ce56eb03e34aa2abba11a3c5a1"},
    {"aes256-ctr", 16, 32, 16, 77, "c543de7c7236455182b05047e3be3dda0e586509e24d57419d1eed1f141a48b7aaf32964671a31a62cafb590d92b5aa6672cda0691063f65a1310ba6ba6bc010c3471d7a0c5c24f413084c9900"},
    {"3des-cbc", 8, 24, 8, 80, "9e2accdaae7b7dc8e45e13ecf33da3e0786913173aa526ce84f3ad4c386600a8996d5a9a717f849ff4e25e768237bfe4311d042606340e7374029bc897faff1d1d53a1e79e745f7378d0bbb4685e5929"},
    {"blowfish-cbc", 8, 16, 8, 80, "64652b5f2d93f3489d288e04cb649c611f8ab9a7dfbdbf32de3a7c03227a22deae3e819381339962f25b615bab724a2dd831475e05868ffd31aa616997717aaba4c71b61b7bc5ef0360c8494f24eedf5"},
    {"cast128-cbc", 8, 16, 8, 80, "11d340a132cba0828159ccd394aa5180c8703ef5bb932139ed39accdd9ab5f1bea918b376db5083417d3ff18c8412c91223e9eb624a36eb7c1270b52b7751eedb61d4d5135f6828b273b98aa9f3030cb"},
    // RC4 takes no IV; the record still announces 8 bytes, which it ignores.
    {"arcfour", 8, 16, 8, 77, "408055b662c4f2fc04e698754bd7ed94e9c60efeb4f8e2ba5f4ac7712007dabf680bc740257d10fef4bad027c12a631928dc8982d0a2d34406e050f62eeb091d772a1231b9e2c9d06ae158755b"},
};

bool IsStream(const std::string& name) { return name.find("ctr") != std::string::npos || name == "arcfour"; }

// Pieces that cut the data into several calls; stream ciphers are cut inside
// blocks too, so the key stream must carry over a partial block.
std::vector<size_t> Pieces(const std::string& name, int block, size_t total) {
  std::vector<size_t> p = IsStream(name) ? std::vector<size_t>{5, 16, 27, 1}
                                         : std::vector<size_t>{size_t(block), size_t(3 * block), size_t(block)};
  size_t used = 0;
  for (size_t s : p) used += s;
  p.push_back(total - used);
  return p;
}

std::vector<uint8_t> RunInPieces(IKwSSH_v2_Cipher& c, const std::vector<uint8_t>& in,
                                 const std::vector<size_t>& pieces) {
  std::vector<uint8_t> out(in.size());
  size_t at = 0;
  for (size_t n : pieces) {
    EXPECT_TRUE(c.Crypt(out.data() + at, in.data() + at, n)) << n;
    at += n;
  }
  return out;
}

void CheckKnownAnswers(bool expectProvider) {
  for (const Kat& k : kKats) {
    SCOPED_TRACE(k.name);
    auto enc = CreateCipher(k.name);
    auto dec = CreateCipher(k.name);
    ASSERT_TRUE(enc && dec);
    EXPECT_STREQ(enc->GetName(), k.name);
    EXPECT_EQ(enc->BlockSize(), k.block);
    EXPECT_EQ(enc->KeyLength(), k.key);
    EXPECT_EQ(enc->IvLength(), k.iv);
    bool isAes = std::string(k.name).find("aes") == 0 || std::string(k.name).find("rijndael") == 0;
    EXPECT_EQ(IsProviderAesDescriptor(enc->descriptor.get()), expectProvider && isAes);

    auto key = KeyBytes(k.key);
    auto iv = IvBytes(k.iv);
    ASSERT_TRUE(enc->SetKey(key.data(), iv.data(), true));
    ASSERT_TRUE(dec->SetKey(key.data(), iv.data(), false));
    auto plain = Plain(k.length);
    auto encrypted = RunInPieces(*enc, plain, Pieces(k.name, k.block, k.length));
    EXPECT_EQ(ToHex(encrypted), k.cipherText);
    // Deciphering in other pieces, and in place, gives the plain text back.
    std::vector<size_t> other{size_t(k.block) * 2, k.length - size_t(k.block) * 2};
    auto back = RunInPieces(*dec, encrypted, other);
    EXPECT_EQ(back, plain);
  }
}

}  // namespace

TEST(Ssh2Cipher, KnownAnswersOnTheBuiltInLibrary) {
  IKwCryptoEngine::ReleaseAll();
  CheckKnownAnswers(false);
}

TEST(Ssh2Cipher, KnownAnswersOnTheEngineProviderAreTheSame) {
  ASSERT_TRUE(IKwCryptoEngine::SelectAesProvider(kCryptoProviderType, u"default"));
  CheckKnownAnswers(true);
  IKwCryptoEngine::ReleaseAll();
}

TEST(Ssh2Cipher, FactoryIgnoresCaseButNotBlanksOrPrefixes) {
  struct Case {
    const char* asked;
    const char* made;  // null: none
  } cases[] = {
      {"AES128-CTR", "aes128-ctr"},        {"Blowfish-CBC", "blowfish-cbc"},
      {"ARCFOUR", "arcfour"},              {"Rijndael-CBC@Lysator.LIU.se", kRijndaelCbcAlias},
      {"aes128-ctr ", nullptr},            {"aes128", nullptr},
      {"", nullptr},                       {"none", nullptr},
      {"aes128-gcm@openssh.com", nullptr}, {"3des", nullptr},
  };
  for (const Case& c : cases) {
    auto cipher = CreateCipher(c.asked);
    if (!c.made) {
      EXPECT_EQ(cipher, nullptr) << c.asked;
    } else {
      ASSERT_NE(cipher, nullptr) << c.asked;
      EXPECT_STREQ(cipher->GetName(), c.made);
    }
  }
}

TEST(Ssh2Cipher, CounterCarriesAcrossBytesAndWraps) {
  struct Case {
    const char* iv;
    const char* expected;
  } cases[] = {
      {"0000000000000000000000000000ffff", "99768300590d4ab72f92f43e1c6d9ba85d1c023d7ea71eb16a4089544a916c87eece456473ee32cea26c37afe79db723"},
      {"ffffffffffffffffffffffffffffffff", "f1707aae98aa406dbcd0960d338f8ba6b6239533e1f8e832839692428cf392deb0444064387c5f1bb0496de2045d35ab"},
  };
  for (const Case& c : cases) {
    auto cipher = CreateCipher("aes128-ctr");
    auto key = KeyBytes(16);
    auto iv = FromHex(c.iv);
    ASSERT_TRUE(cipher->SetKey(key.data(), iv.data(), true));
    auto plain = Plain(48);
    auto out = RunInPieces(*cipher, plain, {48});
    EXPECT_EQ(ToHex(out), c.expected) << c.iv;
  }
}

TEST(Ssh2Cipher, CounterTailShorterThanABlockIsEncrypted) {
  auto cipher = CreateCipher("aes256-ctr");
  auto key = KeyBytes(32);
  auto iv = IvBytes(16);
  ASSERT_TRUE(cipher->SetKey(key.data(), iv.data(), true));
  std::vector<uint8_t> tail = Plain(7), out(7);
  ASSERT_TRUE(cipher->Crypt(out.data(), tail.data(), tail.size()));
  EXPECT_NE(out, tail);
  // The first 7 bytes of the known stream for this key and IV.
  EXPECT_EQ(ToHex(out), std::string(kKats[6].cipherText).substr(0, 14));
}

TEST(Ssh2Cipher, BlockCiphersRefusePartialBlocksAndUnkeyedUse) {
  auto cbc = CreateCipher("aes128-cbc");
  uint8_t buf[32] = {};
  EXPECT_FALSE(cbc->Crypt(buf, buf, 16));  // not keyed yet
  auto key = KeyBytes(16);
  auto iv = IvBytes(16);
  ASSERT_TRUE(cbc->SetKey(key.data(), iv.data(), true));
  EXPECT_FALSE(cbc->Crypt(buf, buf, 15));
  auto des = CreateCipher("3des-cbc");
  auto key24 = KeyBytes(24);
  ASSERT_TRUE(des->SetKey(key24.data(), iv.data(), true));
  EXPECT_FALSE(des->Crypt(buf, buf, 12));
  EXPECT_TRUE(des->Crypt(buf, buf, 16));
}

TEST(Ssh2Cipher, EngineDescriptionNamesOnlyProviderAes) {
  IKwCryptoEngine::ReleaseAll();
  IKwWideString text(u"unchanged");
  for (const Kat& k : kKats) {
    auto c = CreateCipher(k.name);
    EXPECT_FALSE(DescribeCipherEngine(c.get(), text)) << k.name;
  }
  EXPECT_EQ(std::u16string(text.GetString()), u"unchanged");

  ASSERT_TRUE(IKwCryptoEngine::SelectAesProvider(kCryptoProviderType, u"default"));
  for (const Kat& k : kKats) {
    auto c = CreateCipher(k.name);
    IKwWideString t;
    bool isAes = std::string(k.name).find("aes") == 0 || std::string(k.name).find("rijndael") == 0;
    EXPECT_EQ(DescribeCipherEngine(c.get(), t), isAes) << k.name;
    if (isAes) {
      EXPECT_EQ(std::u16string(t.GetString()), u"AES: default");
    }
  }
  // A cipher built before the provider was removed can no longer be keyed on it.
  auto c = CreateCipher("aes128-ctr");
  IKwCryptoEngine::ReleaseAll();
  auto key = KeyBytes(16);
  auto iv = IvBytes(16);
  EXPECT_FALSE(c->SetKey(key.data(), iv.data(), true));
}

namespace {

struct Ssh1Kat {
  const char* label;
  EVP_CIPHER* (*fill)();
  int keyBytes;
  const char* cipherText;
};

}  // namespace

TEST(Ssh1CipherGlue, KnownAnswersAndChainingAcrossCalls) {
  const Ssh1Kat kats[] = {
      {"3des, 24-byte key", FillSsh1TripleDesDescriptor, 24, "2eb65da6afe2249d72e9378d9d9755833b20316cc1d0691935fac16191afd1d99a447ee1f0a1ed8d6dc9fa267e8bcc1eb5ed073ab3b83167c95f750f00efd156112bf182a3ddcb22cb92397a1f76e7c1"},
      {"3des, 16-byte key", FillSsh1TripleDesDescriptor, 16, "bc3826133e26ef3b79006d974d5345b3a4d5d793fb03c8a8dc7b586a1849aee33631ce13069afacc100a750931bc3781a632968cd5dfa517d29828bf17c886332784544a48652114a84d567d39cd1224"},
      {"blowfish", FillSsh1BlowfishDescriptor, 32, "146cae4d875fae56a298237524d93fd16737995d227c52236dd99908d72b5c4ee5df3034125e9a778ffd43c4a5cc397ec86ca2d713c12087a9ab1f2149f490c7f4afcdb7aeed55f98bcfb2e5e97001ea"},
      {"des", FillSsh1DesDescriptor, 8, "f9cfb041cf9f170bc3acb1fc5a960c5591ba600748c7eb35710a6875ce5a13c8eac3c27cf54b85f2390660826793a46f16ad354cd332a4c6a88dd8df3ef63928a5b3d7fbd897659832848cb76e046a28"},
  };
  const uint8_t zeroIv[8] = {};
  for (const Ssh1Kat& k : kats) {
    SCOPED_TRACE(k.label);
    for (int encrypt = 1; encrypt >= 0; --encrypt) {
      IKwCipherDescriptor d(k.fill());
      ASSERT_TRUE(d);
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      ASSERT_TRUE(EVP_CipherInit_ex(ctx, d.get(), nullptr, nullptr, nullptr, encrypt));
      ASSERT_TRUE(EVP_CIPHER_CTX_set_key_length(ctx, k.keyBytes));
      auto key = KeyBytes(k.keyBytes);
      ASSERT_TRUE(EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), zeroIv, encrypt));
      std::vector<uint8_t> in = encrypt ? Plain(80) : FromHex(k.cipherText);
      std::vector<uint8_t> out(80);
      // 8 + 40 + 32: the IVs chain from call to call.
      ASSERT_GT(EVP_Cipher(ctx, out.data(), in.data(), 8), 0);
      ASSERT_GT(EVP_Cipher(ctx, out.data() + 8, in.data() + 8, 40), 0);
      ASSERT_GT(EVP_Cipher(ctx, out.data() + 48, in.data() + 48, 32), 0);
      EXPECT_EQ(ToHex(out), encrypt ? std::string(k.cipherText) : ToHex(Plain(80)));
      EVP_CIPHER_CTX_free(ctx);
    }
  }
}
