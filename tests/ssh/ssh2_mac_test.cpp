// Known answers for every SSH2 MAC, computed with
// `openssl dgst -<digest> -mac HMAC -macopt hexkey:<key>` over the 4-byte
// sequence number followed by the data (the -96 names keep the first 12
// bytes).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ssh/crypto/crypto_engine.h"
#include "ssh/algorithms/ssh2_mac.h"
#include "support/hex_text.h"

using namespace qvn;
using qvn::test::FromHex;
using qvn::test::ToHex;

namespace {

std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

std::vector<uint8_t> Key(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(0x40 + i);
  return v;
}

struct Kat {
  const char* name;
  uint32_t sequence;
  size_t length;
  const char* mac;
};

const Kat kKats[] = {
    {"hmac-sha1", 0x0u, 0, "f1c550f86d874de38d7d0ad0dd6b852a574b0caf"},
    {"hmac-sha1", 0x1u, 80, "dbec31c17f342b434b41db5a2359c519b9442a2a"},
    {"hmac-sha1", 0x100u, 33, "4b47020a389be8c55c0974f7b1374ac8f2688108"},
    {"hmac-sha1", 0xfffffffeu, 64, "0ed9f6c0204b6ad3037b2f18f580a1cb7527ef25"},
    {"hmac-sha1-96", 0x0u, 0, "f1c550f86d874de38d7d0ad0"},
    {"hmac-sha1-96", 0x1u, 80, "dbec31c17f342b434b41db5a"},
    {"hmac-sha1-96", 0x100u, 33, "4b47020a389be8c55c0974f7"},
    {"hmac-sha1-96", 0xfffffffeu, 64, "0ed9f6c0204b6ad3037b2f18"},
    {"hmac-md5", 0x0u, 0, "cec39037a609a7208b967fdbc9330451"},
    {"hmac-md5", 0x1u, 80, "b4fc3d2f957736960ae320ef8703c0a3"},
    {"hmac-md5", 0x100u, 33, "99bc2e1de7146d5f930cfebaad237bcd"},
    {"hmac-md5", 0xfffffffeu, 64, "4d382ee60072840ea1b000213817a0b0"},
    {"hmac-md5-96", 0x0u, 0, "cec39037a609a7208b967fdb"},
    {"hmac-md5-96", 0x1u, 80, "b4fc3d2f957736960ae320ef"},
    {"hmac-md5-96", 0x100u, 33, "99bc2e1de7146d5f930cfeba"},
    {"hmac-md5-96", 0xfffffffeu, 64, "4d382ee60072840ea1b00021"},
    {"hmac-ripemd160", 0x0u, 0, "b98045f688885ae24e8bbcda84489618a7832972"},
    {"hmac-ripemd160", 0x1u, 80, "f3884d76196f372cc92e1a7ec758d9eb160b4314"},
    {"hmac-ripemd160", 0x100u, 33, "d3e62848bb9ffe3545704d18dc8eb7a7a0d2aa54"},
    {"hmac-ripemd160", 0xfffffffeu, 64, "3bee0bbbd96784eeb1d7cec680a9e65ee23d4abd"},
    {"hmac-ripemd160@openssh.com", 0x0u, 0, "b98045f688885ae24e8bbcda84489618a7832972"},
    {"hmac-ripemd160@openssh.com", 0x1u, 80, "f3884d76196f372cc92e1a7ec758d9eb160b4314"},
    {"hmac-ripemd160@openssh.com", 0x100u, 33, "d3e62848bb9ffe3545704d18dc8eb7a7a0d2aa54"},
    {"hmac-ripemd160@openssh.com", 0xfffffffeu, 64, "3bee0bbbd96784eeb1d7cec680a9e65ee23d4abd"},
};

// Every row, computed twice with the same keyed object (the key state is
// reused and must not drift from packet to packet).
void CheckKnownAnswers(bool sha1OnProvider) {
  for (const Kat& k : kKats) {
    SCOPED_TRACE(std::string(k.name) + " seq " + std::to_string(k.sequence));
    auto mac = CreateMac(k.name);
    ASSERT_TRUE(mac);
    EXPECT_STREQ(mac->GetName(), k.name);
    EXPECT_EQ(size_t(mac->macLength) * 2, std::string(k.mac).size());
    auto key = Key(size_t(mac->keyLength));
    ASSERT_TRUE(mac->SetKey(key.data()));
    bool sha1 = std::string(k.name).rfind("hmac-sha1", 0) == 0;
    EXPECT_EQ(mac->OnProvider(), sha1OnProvider && sha1);
    auto data = Data(k.length);
    for (int round = 0; round < 2; ++round) {
      std::vector<uint8_t> out(size_t(mac->macLength));
      ASSERT_EQ(mac->Compute(out.data(), k.sequence, data.data(), data.size()), 1);
      EXPECT_EQ(ToHex(out), k.mac);
    }
    auto expected = FromHex(k.mac);
    EXPECT_TRUE(mac->Verify(expected.data(), k.sequence, data.data(), data.size()));
    expected.back() ^= 1;  // the last byte differs
    EXPECT_FALSE(mac->Verify(expected.data(), k.sequence, data.data(), data.size()));
    expected.back() ^= 1;
    EXPECT_FALSE(mac->Verify(expected.data(), k.sequence + 1, data.data(), data.size()));
  }
}

}  // namespace

TEST(Ssh2Mac, KnownAnswersOnTheBuiltInLibrary) {
  IKwCryptoEngine::ReleaseAll();
  CheckKnownAnswers(false);
}

TEST(Ssh2Mac, KnownAnswersWithSha1OnTheEngineProviderAreTheSame) {
  ASSERT_TRUE(IKwCryptoEngine::SelectSha1Provider(u"default", kCryptoProviderType));
  CheckKnownAnswers(true);
  auto mac = CreateMac("hmac-sha1-96");
  auto key = Key(20);
  ASSERT_TRUE(mac->SetKey(key.data()));
  IKwWideString text;
  EXPECT_TRUE(DescribeMacEngine(mac.get(), text));
  EXPECT_EQ(std::u16string(text.GetString()), u"SHA1: default");
  auto md5 = CreateMac("hmac-md5");
  ASSERT_TRUE(md5->SetKey(key.data()));
  EXPECT_FALSE(DescribeMacEngine(md5.get(), text));
  IKwCryptoEngine::ReleaseAll();
  EXPECT_FALSE(DescribeMacEngine(mac.get(), text));
}

TEST(Ssh2Mac, FactoryIgnoresCaseOnly) {
  auto md5 = CreateMac("HMAC-MD5");
  ASSERT_TRUE(md5);
  EXPECT_STREQ(md5->GetName(), "hmac-md5");
  EXPECT_EQ(md5->keyLength, 16);
  EXPECT_EQ(md5->macLength, 16);
  for (const char* bad : {"hmac-md5 ", "hmac", "hmac-sha2-256", "", "none", "hmac-sha1-9"})
    EXPECT_EQ(CreateMac(bad), nullptr) << bad;
}

TEST(Ssh2Mac, KeyWrittenInPlaceIsUsedOnFirstCompute) {
  // The key derivation may fill the key buffer directly.
  auto mac = CreateMac("hmac-sha1");
  auto key = Key(20);
  std::copy(key.begin(), key.end(), mac->key);
  std::vector<uint8_t> out(20);
  ASSERT_EQ(mac->Compute(out.data(), 0, nullptr, 0), 1);
  EXPECT_EQ(ToHex(out), kKats[0].mac);
}
