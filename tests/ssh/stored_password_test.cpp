// Stored-password scrambling against texts computed independently: the
// UTF-16LE units, a zero unit and zero padding to 8 bytes, enciphered with
// `openssl enc -bf-cbc -K <md5 of the pass phrase> -iv 0 -nopad`, each
// 16-bit unit then written as four upper-case hex digits.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/home_folder_setting.h"
#include "platform/code_page.h"
#include "platform/registry_store.h"
#include "platform/win_error.h"
#include "ssh/settings/stored_password.h"
#include "support/temp_dir.h"

using namespace qvn;

namespace {

std::string UnitsHex(const IKwWideString& t) {
  std::string out;
  char digits[8];
  for (int32_t i = 0; i < t.length; ++i) {
    std::snprintf(digits, sizeof(digits), "%04X", unsigned(t.buffer[i]));
    out += digits;
  }
  return out;
}

IKwWideString FromUnitsHex(const std::string& hex) {
  IKwWideString t;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4)
    t.AppendChar(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  return t;
}

struct Case {
  const char16_t* password;
  const char* stored;
};

const Case kCases[] = {
    {u"", "D8E6FFCB0F6CEB08"},  // one zero unit and three padding units: 8 bytes
    {u"abc", "E5B335F87176D38F"},
    {u"abcd", "8D6BFCAB70AF9550749BD73634DCFD7B"},
    {u"p\u00e4ssw\u00f6rd\u20ac", "8DD28062C1B9BCCFB8824DDAEC5462A72E7FFAD0D0D5A30C"},
    {u"correct horse battery staple",
     "45F272CDF0DF32D060AE6E9E71A1770E783E5FD8E162834EA5DAE929462555428FAE5D37DD59A5F0CFBFEBA2FFDFD88B15C27467C65FDC55AE2FCCDD579AEFCC"},
};

// Every case runs against a user store of its own, never the real one.
class StoredPassword : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1), 0); }
  test::TempDir config_;
};

}  // namespace

TEST_F(StoredPassword, ScramblesBitExactAndBack) {
  for (const Case& c : kCases) {
    IKwWideString t(c.password);
    ASSERT_TRUE(ScrambleStoredPassword(t, true));
    EXPECT_EQ(UnitsHex(t), c.stored);
    IKwWideString back = FromUnitsHex(c.stored);
    ASSERT_TRUE(ScrambleStoredPassword(back, false));
    EXPECT_EQ(std::u16string(back.GetString(), size_t(back.length)), c.password);
  }
}

TEST_F(StoredPassword, EncodesTheAttributeTextAndDecodesItBack) {
  for (const Case& c : kCases) {
    IKwWideString hex;
    EncodeStoredPassword(c.password, hex);
    std::u16string expected = c.password[0] ? std::u16string(c.stored, c.stored + std::strlen(c.stored)) : u"";
    EXPECT_EQ(std::u16string(hex.GetString()), expected);  // an empty password stores nothing
    IKwByteString back;
    DecodeStoredPassword(hex.GetString(), back);
    IKwByteString ansi;
    ansi.AssignWide(c.password, -1, CP_ACP);
    EXPECT_STREQ(back.GetString(), ansi.GetString());
  }
}

TEST_F(StoredPassword, PassPhraseIsAUserSettingWithTheOldValueAsDefault) {
  UserFolders folders = UserFolders::FromEnvironment();
  IKwByteString phrase;
  GetStoredPasswordPassPhrase(phrase, folders);
  EXPECT_STREQ(phrase.GetString(), "k7Wq-Ld2#Zp9vE1!xNbR");

  // An empty setting also means the default.
  RegistryStore store = RegistryStore::ForUser(folders);
  ASSERT_EQ(store.WriteString(kAppRegistryKey, kStoredPasswordPassPhraseValue, u""), ERROR_SUCCESS);
  GetStoredPasswordPassPhrase(phrase, folders);
  EXPECT_STREQ(phrase.GetString(), "k7Wq-Ld2#Zp9vE1!xNbR");

  ASSERT_EQ(store.WriteString(kAppRegistryKey, kStoredPasswordPassPhraseValue, u"another pass phrase"),
            ERROR_SUCCESS);
  GetStoredPasswordPassPhrase(phrase, folders);
  EXPECT_STREQ(phrase.GetString(), "another pass phrase");
  IKwWideString t(u"abc");
  ASSERT_TRUE(ScrambleStoredPassword(t, true));  // reads the setting of this environment
  EXPECT_EQ(UnitsHex(t), "4DA20619E05821E9");
  ASSERT_TRUE(ScrambleStoredPassword(t, false));
  EXPECT_EQ(std::u16string(t.GetString()), u"abc");
}

TEST_F(StoredPassword, NoiseIsNeverHandedOnAsThePassword) {
  struct Bad {
    const char* label;
    std::string stored;
    const char* phrase;
  } cases[] = {
      {"wrong pass phrase", kCases[4].stored, "not the pass phrase"},
      {"wrong pass phrase, short", kCases[1].stored, "not the pass phrase"},
      {"fewer units than a block", "E5B335F8", kDefaultStoredPasswordPassPhrase},
      {"damaged block", std::string(kCases[2].stored).replace(17, 1, "0"), kDefaultStoredPasswordPassPhrase},
      {"nothing stored", "", kDefaultStoredPasswordPassPhrase},
  };
  for (const Bad& b : cases) {
    IKwWideString t = FromUnitsHex(b.stored);
    EXPECT_FALSE(ScrambleStoredPassword(t, false, b.phrase, std::strlen(b.phrase))) << b.label;
    EXPECT_EQ(t.length, 0) << b.label;
  }
  // Units past the last whole block (a text cut or padded by hand) are not
  // read as cipher text; the whole blocks still give the password.
  IKwWideString extra = FromUnitsHex(std::string(kCases[1].stored) + "1234ABCD");
  ASSERT_TRUE(ScrambleStoredPassword(extra, false));
  EXPECT_EQ(std::u16string(extra.GetString()), u"abc");
}

TEST_F(StoredPassword, CipherTakesWholeBlocksOnly) {
  uint8_t buf[16] = {};
  EXPECT_FALSE(CryptWithPassphrase("x", 1, buf, 12, true));
  EXPECT_TRUE(CryptWithPassphrase("x", 1, buf, 16, true));
  EXPECT_TRUE(CryptWithPassphrase("x", 1, buf, 16, false));
  for (uint8_t b : buf) EXPECT_EQ(b, 0);
}
