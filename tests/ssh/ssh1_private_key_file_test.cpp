/*
 * Reads SSH1 key files made by puttygen through ReadSsh1PrivateKeyFile and compares the loaded
 * numbers with those puttygen prints itself. A ScriptedKeyUser plays the user: it hands out queued
 * passphrases and button answers and records each prompt and box, so the tests can check what was
 * asked as well as what was loaded. Failures are judged by file.status besides the false result,
 * and one file object is reused over many reads, so each read has to set the status anew.
 */
#include <gtest/gtest.h>

#include <string>

#include "key_file_prompts.h"
#include "key_fixtures.h"
#include "platform/message_box_flags.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/crypto/rsa_key.h"
#include "ssh/keys/ssh1_private_key_file.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Widens byte by byte without decoding UTF-8, so it is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// puttygen -t rsa1, with or without a pass phrase.
std::string MakeSsh1Key(const TempDir& dir, const std::string& name, const std::string& passphrase) {
  // The phrase file stays in the folder as name + ".phrase", where a test can pass it to
  // ExpectNumbersOf later. An empty passphrase gives an unencrypted key.
  std::string phraseFile = dir.write(name + ".phrase", passphrase);
  std::string path = dir.file(name);
  MustRun("puttygen -q -t rsa1 -b 1024 -C " + ShellQuote(name + " key") + " -o " + ShellQuote(path) +
          " --new-passphrase " + ShellQuote(phraseFile) + " </dev/null");
  return path;
}

bool Read(IKwSsh1PrivateKeyFile& file, const std::string& path, ScriptedKeyUser& user, bool publicOnly = false) {
  return ReadSsh1PrivateKeyFile(file, Wide(path).c_str(), ScriptedKeyUser::Passphrase, ScriptedKeyUser::Message,
                                &user, publicOnly);
}

// An empty phraseFile stands for a key without a passphrase. The final validity check tests that
// the numbers belong together, beyond matching the printed text.
void ExpectNumbersOf(const IKwSsh1PrivateKeyFile& file, const std::string& path, const std::string& phraseFile) {
  auto numbers = PuttygenTextNumbers(path, phraseFile);
  const RSA* key = file.key.get();
  EXPECT_EQ(BnHex(RSA_get0_n(key)), numbers["public_modulus"]);
  EXPECT_EQ(BnHex(RSA_get0_e(key)), numbers["public_exponent"]);
  EXPECT_EQ(BnHex(RSA_get0_d(key)), numbers["private_exponent"]);
  EXPECT_EQ(BnHex(RSA_get0_p(key)), numbers["private_p"]);
  EXPECT_EQ(BnHex(RSA_get0_q(key)), numbers["private_q"]);
  EXPECT_EQ(BnHex(RSA_get0_iqmp(key)), numbers["private_inverse_q_mod_p"]);
  EXPECT_TRUE(IsRsaPrivateKeyValid(key));
}

}  // namespace

TEST(Ssh1PrivateKeyFile, PlainAndEncryptedPuttygenKeysLoadAsConsistentKeys) {
  TempDir dir;
  std::string plain = MakeSsh1Key(dir, "plain", "");
  ScriptedKeyUser nobody;
  IKwSsh1PrivateKeyFile file;
  ASSERT_TRUE(Read(file, plain, nobody));
  EXPECT_EQ(file.status, kKeyFileLoaded);
  EXPECT_TRUE(nobody.prompts.empty());
  EXPECT_STREQ(file.comment.GetString(), "plain key");
  // Asserted first because building a u16string from a null pointer is undefined.
  ASSERT_TRUE(file.GetDisplayName());
  EXPECT_EQ(std::u16string(file.GetDisplayName()), u"plain");
  ExpectNumbersOf(file, plain, "");

  std::string encrypted = MakeSsh1Key(dir, "locked", "open sesame");
  ScriptedKeyUser user;
  // The first phrase fails and raises the box, IDRETRY leads to a second prompt, and that phrase
  // opens the key: two prompts, one box.
  user.passphrases = {"wrong", "open sesame"};
  user.buttons = {IDRETRY};
  ASSERT_TRUE(Read(file, encrypted, user));
  EXPECT_EQ(file.status, kKeyFileLoaded);
  // The key's comment shows in the prompt before any passphrase is known, since SSH1 files keep it
  // outside the encrypted part.
  EXPECT_EQ(user.prompts, (std::vector<std::string>{"locked (locked key)", "locked (locked key)"}));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "Decrypted RSA/SSH1 private key file is corrupted or in unknown format. Please check your passphrase "
            "for the key file:\n\n> locked (locked key)\n");
  EXPECT_EQ(user.boxes[0].caption, "Private Key");
  EXPECT_EQ(user.boxes[0].style, 0x15u);
  ExpectNumbersOf(file, encrypted, dir.file("locked.phrase"));

  // Public part only: no prompt.
  ScriptedKeyUser silent;
  IKwSsh1PrivateKeyFile pub;
  ASSERT_TRUE(Read(pub, encrypted, silent, true));
  EXPECT_TRUE(silent.prompts.empty());
  EXPECT_EQ(BN_cmp(RSA_get0_n(pub.key.get()), RSA_get0_n(file.key.get())), 0);
  // A null d shows that the private part was left alone, not loaded without asking.
  EXPECT_EQ(RSA_get0_d(pub.key.get()), nullptr);
}

TEST(Ssh1PrivateKeyFile, CancelAndBadFilesGiveTheirStatus) {
  TempDir dir;
  std::string encrypted = MakeSsh1Key(dir, "locked", "pw");
  IKwSsh1PrivateKeyFile file;

  ScriptedKeyUser cancelsPrompt;
  // nullopt is a cancelled prompt, unlike an empty string, which would be a passphrase.
  cancelsPrompt.passphrases = {std::nullopt};
  EXPECT_FALSE(Read(file, encrypted, cancelsPrompt));
  EXPECT_EQ(file.status, kKeyFileCancelled);

  ScriptedKeyUser cancelsBox;
  cancelsBox.passphrases = {"wrong"};
  // Cancelling the box ends the retries with the same status as cancelling the prompt.
  cancelsBox.buttons = {IDCANCEL};
  EXPECT_FALSE(Read(file, encrypted, cancelsBox));
  EXPECT_EQ(file.status, kKeyFileCancelled);
  EXPECT_EQ(cancelsBox.boxes.size(), 1u);

  std::string good = ReadWholeFile(MakeSsh1Key(dir, "plain", ""));
  // 32 characters of text, newline included, and the byte after them; the cipher number follows at
  // offset 33.
  std::string magic = good.substr(0, 33);
  // Status separates a file not recognised as an SSH1 key from one that is recognised but broken.
  // The cut at 60 falls inside n, which starts at 33 + 9 = 42. Flipping byte 192 changes the third
  // check byte, which must equal the first one at 190.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t status;
  } cases[] = {
      {"only the magic", magic, kKeyFileUnknownFormat},
      {"1 MiB", magic + std::string(0x100000 - 33, '\0'), kKeyFileUnknownFormat},
      {"other magic", "SSH PRIVATE KEY FILE FORMAT 1.0\n" + good.substr(32), kKeyFileUnknownFormat},
      {"cipher 2", magic + '\x02' + good.substr(34), kKeyFileInvalidData},
      {"cut in the public part", good.substr(0, 60), kKeyFileInvalidData},
      {"cut in the private part", good.substr(0, good.size() - 40), kKeyFileInvalidData},
      // magic 33, cipher and reserved 9, n 2 + 128, e 2 + 3, comment 4 + 9: check bytes at 190.
      {"check bytes differ", good.substr(0, 192) + static_cast<char>(good[192] ^ 1) + good.substr(193),
       kKeyFileInvalidData},
  };
  for (const Case& c : cases) {
    ScriptedKeyUser user;
    EXPECT_FALSE(Read(file, dir.write(std::string("bad-") + c.name, c.bytes), user)) << c.name;
    EXPECT_EQ(file.status, c.status) << c.name;
  }
  ScriptedKeyUser user;
  EXPECT_FALSE(Read(file, dir.file("missing"), user));
  EXPECT_EQ(file.status, kKeyFileCannotOpen);
}
