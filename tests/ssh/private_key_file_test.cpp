#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "key_file_prompts.h"
#include "key_fixtures.h"
#include "platform/message_box_flags.h"
#include "ssh/keys/private_key_dsa.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/keys/ssh1_private_key_file.h"
#include "ssh/keys/private_key_rsa.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool Load(IKwPrivateKeyFile& holder, const std::string& path, ScriptedKeyUser& user) {
  return LoadPrivateKeyFile(holder, ScriptedKeyUser::Passphrase, ScriptedKeyUser::Message, &user,
                            Wide(path).c_str());
}

// The numbers of a loaded key, named as `openssl pkey -text` names them.
std::map<std::string, std::string> NumbersOf(const IKwSSH_v2_PrivateKeyAlgorithm& key) {
  std::map<std::string, std::string> n;
  if (auto* rsa = dynamic_cast<const IKwSSH_v2_PrivateKeyAlgorithm_RSA*>(&key)) {
    const RSA* r = rsa->key.get();
    n = {{"modulus", BnHex(RSA_get0_n(r))},      {"publicExponent", BnHex(RSA_get0_e(r))},
         {"privateExponent", BnHex(RSA_get0_d(r))}, {"prime1", BnHex(RSA_get0_p(r))},
         {"prime2", BnHex(RSA_get0_q(r))},        {"exponent1", BnHex(RSA_get0_dmp1(r))},
         {"exponent2", BnHex(RSA_get0_dmq1(r))},  {"coefficient", BnHex(RSA_get0_iqmp(r))}};
  } else if (auto* dsa = dynamic_cast<const IKwSSH_v2_PrivateKeyAlgorithm_DSA*>(&key)) {
    const DSA* d = dsa->key.get();
    n = {{"P", BnHex(DSA_get0_p(d))}, {"Q", BnHex(DSA_get0_q(d))}, {"G", BnHex(DSA_get0_g(d))},
         {"pub", BnHex(DSA_get0_pub_key(d))}, {"priv", BnHex(DSA_get0_priv_key(d))}};
  }
  return n;
}

// Signs a message with the loaded key and has openssl verify it against
// the key file's own public key.
void ExpectUsable(IKwSSH_v2_PrivateKeyAlgorithm& key, const TempDir& dir, const std::string& pkeyArgs) {
  const std::string message = "proof of possession";
  std::string messagePath = dir.write("message", message);
  const std::vector<uint8_t> raw = SignWith(key, message);
  ASSERT_FALSE(raw.empty());
  const uint8_t* sig = raw.data();
  std::vector<uint8_t> bytes = raw;
  if (key.GetKeyType() == kPrivateKeyTypeDsa) {
    DSA_SIG* s = DSA_SIG_new();
    DSA_SIG_set0(s, BN_bin2bn(sig, 20, nullptr), BN_bin2bn(sig + 20, 20, nullptr));
    unsigned char* der = nullptr;
    int len = i2d_DSA_SIG(s, &der);
    bytes.assign(der, der + len);
    OPENSSL_free(der);
    DSA_SIG_free(s);
  }
  std::string sigPath = dir.write("sig", std::string(bytes.begin(), bytes.end()));
  MustRun("openssl pkey " + pkeyArgs + " -pubout -out " + ShellQuote(dir.file("pub.pem")));
  std::string verdict = MustRun("openssl dgst -sha1 -verify " + ShellQuote(dir.file("pub.pem")) + " -signature " +
                                ShellQuote(sigPath) + " " + ShellQuote(messagePath));
  EXPECT_NE(verdict.find("Verified OK"), std::string::npos) << verdict;
}

struct Fixture {
  std::string name;
  std::string path;
  std::string passphrase;  // empty: not encrypted
  int keyType;
  std::string dekInfo;  // the cipher named in the file
};

}  // namespace

TEST(PrivateKeyFile, FileNameIsThePathsLastPart) {
  struct Case {
    const char16_t* path;
    const char16_t* name;  // null: none
  };
  const Case cases[] = {
      {nullptr, nullptr},
      {u"", nullptr},
      {u"id_rsa", u"id_rsa"},
      {u"/home/user/Quorvane/ssh/keys/id_rsa", u"id_rsa"},
      {u"C:\\Keys\\team\\id_dsa", u"id_dsa"},
      {u"keys/", u""},
  };
  for (const Case& c : cases) {
    IKwPrivateKeyFile holder;
    holder.path.Reassign(c.path);
    const char16_t* name = holder.GetFileName();
    if (!c.name) {
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_TRUE(name);
      EXPECT_EQ(std::u16string(name), c.name);
    }
  }
  IKwSsh1PrivateKeyFile ssh1;
  EXPECT_EQ(ssh1.GetDisplayName(), nullptr);
}

TEST(PrivateKeyFile, PemKeysOfTheToolsLoadWithTheirNumbers) {
  TempDir dir;
  std::vector<Fixture> fixtures;
  fixtures.push_back({"ssh-keygen rsa", MakeSshKeygenKey(dir, "rsa", "rsa", 2048), "", kPrivateKeyTypeRsa, ""});
  fixtures.push_back({"ssh-keygen dsa", MakeSshKeygenKey(dir, "dsa", "dsa", 1024), "", kPrivateKeyTypeDsa, ""});
  fixtures.push_back({"ssh-keygen rsa -N", MakeSshKeygenKey(dir, "rsa-n", "rsa", 2048, "secret phrase"),
                      "secret phrase", kPrivateKeyTypeRsa, "AES-128-CBC"});
  fixtures.push_back({"ssh-keygen dsa -N", MakeSshKeygenKey(dir, "dsa-n", "dsa", 1024, "secret phrase"),
                      "secret phrase", kPrivateKeyTypeDsa, "AES-128-CBC"});
  std::string des3 = dir.file("genrsa-des3");
  MustRun("openssl genrsa -traditional -des3 -passout pass:pw -out " + ShellQuote(des3) + " 2048");
  fixtures.push_back({"openssl genrsa -des3", des3, "pw", kPrivateKeyTypeRsa, "DES-EDE3-CBC"});
  std::string dsaDes3 = dir.file("dsa-des3");
  MustRun("openssl dsa -in " + ShellQuote(dir.file("dsa")) + " -des3 -passout pass:pw -out " + ShellQuote(dsaDes3));
  fixtures.push_back({"openssl dsa -des3", dsaDes3, "pw", kPrivateKeyTypeDsa, "DES-EDE3-CBC"});

  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    if (!f.dekInfo.empty()) {
      ASSERT_NE(ReadWholeFile(f.path).find("DEK-Info: " + f.dekInfo + ","), std::string::npos);
    }
    ScriptedKeyUser user;
    if (!f.passphrase.empty()) user.passphrases = {f.passphrase};
    IKwPrivateKeyFile holder;
    ASSERT_TRUE(Load(holder, f.path, user));
    EXPECT_EQ(holder.status, kKeyFileLoaded);
    EXPECT_EQ(holder.key->GetKeyType(), f.keyType);
    EXPECT_EQ(user.prompts.size(), f.passphrase.empty() ? 0u : 1u);
    std::string pkeyArgs = "-in " + ShellQuote(f.path) + " -passin " + ShellQuote("pass:" + f.passphrase);
    std::map<std::string, std::string> expected;
    {
      std::string plain = dir.file("plain.pem");
      MustRun("openssl pkey " + pkeyArgs + " -out " + ShellQuote(plain));
      expected = PkeyTextNumbers(plain);
    }
    for (const auto& [name, value] : NumbersOf(*holder.key)) EXPECT_EQ(value, expected[name]) << name;
    ExpectUsable(*holder.key, dir, pkeyArgs);
  }
}

TEST(PrivateKeyFile, WrongPassphraseShowsTheRetryBox) {
  TempDir dir;
  std::string path = MakeSshKeygenKey(dir, "rsa", "rsa", 1024, "right phrase");
  IKwPrivateKeyFile holder;

  ScriptedKeyUser retries;
  retries.passphrases = {"wrong phrase", "right phrase"};
  retries.buttons = {IDRETRY};
  ASSERT_TRUE(Load(holder, path, retries));
  ASSERT_EQ(retries.boxes.size(), 1u);
  EXPECT_EQ(retries.boxes[0].text, "Invalid private key data! The password you entered may be incorrect.");
  EXPECT_EQ(retries.boxes[0].caption, "Private Key");
  EXPECT_EQ(retries.boxes[0].style, 0x35u);
  EXPECT_EQ(retries.prompts, (std::vector<std::string>{path, path}));

  ScriptedKeyUser givesUp;
  givesUp.passphrases = {"wrong phrase"};
  givesUp.buttons = {IDCANCEL};
  EXPECT_FALSE(Load(holder, path, givesUp));
  EXPECT_EQ(holder.status, kKeyFileCancelled);
  EXPECT_EQ(holder.key, nullptr);

  ScriptedKeyUser cancels;
  cancels.passphrases = {std::nullopt};
  EXPECT_FALSE(Load(holder, path, cancels));
  EXPECT_EQ(holder.status, kKeyFileCancelled);
  EXPECT_TRUE(cancels.boxes.empty());
}

TEST(PrivateKeyFile, DerivesTheKeyFromPassphraseAndIvSalt) {
  // A PEM file put together by hand: openssl enc -P gives the key that
  // EVP_BytesToKey makes from "pw" and the salt 01 23 45 67 89 AB CD EF;
  // the same 8 bytes are the IV.
  TempDir dir;
  std::string key = MakeSshKeygenKey(dir, "rsa", "rsa", 1024);
  MustRun("openssl rsa -traditional -in " + ShellQuote(key) + " -outform DER -out " + ShellQuote(dir.file("der")));
  std::string derived = MustRun("openssl enc -des-ede3-cbc -P -md md5 -pass pass:pw -S 0123456789ABCDEF");
  size_t at = derived.find("key=");
  ASSERT_NE(at, std::string::npos) << derived;
  std::string hexKey = derived.substr(at + 4, 48);
  std::string body = MustRun("openssl enc -des-ede3-cbc -K " + hexKey + " -iv 0123456789ABCDEF -in " +
                             ShellQuote(dir.file("der")) + " | openssl base64");
  std::string path = dir.write("handmade", "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n"
                                           "DEK-Info: DES-EDE3-CBC,0123456789ABCDEF\n\n" + body +
                                           "-----END RSA PRIVATE KEY-----\n");
  ScriptedKeyUser user;
  user.passphrases = {"pw"};
  IKwPrivateKeyFile holder;
  EXPECT_TRUE(Load(holder, path, user));
}

TEST(PrivateKeyFile, SshComKeysOfPuttygenLoad) {
  TempDir dir;
  struct Case {
    const char* name;
    const char* type;
    int bits;
    std::string passphrase;
  } cases[] = {
      {"rsa, no pass phrase", "rsa", 2048, ""},
      {"rsa, 3des-cbc", "rsa", 2048, "short"},
      {"rsa, pass phrase used as the 3DES key", "rsa", 1024, "a pass phrase of 30 characters"},
      {"dsa, 3des-cbc", "dsa", 1024, "phrase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string phrase = dir.write("phrase", c.passphrase);
    std::string path = dir.file(std::string("sshcom-") + c.type + std::to_string(c.passphrase.size()));
    MustRun(std::string("puttygen -q -t ") + c.type + " -b " + std::to_string(c.bits) + " -O private-sshcom -o " +
            ShellQuote(path) + " --new-passphrase " + ShellQuote(phrase) + " </dev/null");
    ScriptedKeyUser user;
    user.passphrases = {"wrong", c.passphrase};
    user.buttons = {IDRETRY};
    IKwPrivateKeyFile holder;
    ASSERT_TRUE(Load(holder, path, user));
    EXPECT_EQ(holder.key->GetKeyType(), c.type[0] == 'r' ? kPrivateKeyTypeRsa : kPrivateKeyTypeDsa);
    auto numbers = PuttygenTextNumbers(path, phrase);
    auto ours = NumbersOf(*holder.key);
    if (c.type[0] == 'r') {
      EXPECT_EQ(ours["modulus"], numbers["public_modulus"]);
      EXPECT_EQ(ours["privateExponent"], numbers["private_exponent"]);
      EXPECT_EQ(ours["prime1"], numbers["private_p"]);
    } else {
      EXPECT_EQ(ours["priv"], numbers["private_x"]);
      EXPECT_EQ(ours["P"], numbers["p"]);
    }
    if (c.passphrase.empty()) {
      EXPECT_TRUE(user.prompts.empty());
    } else {
      EXPECT_EQ(user.prompts.size(), 2u);
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].style, 0x35u);
    }
  }
}

TEST(PrivateKeyFile, BadAndForeignFilesGiveTheirStatus) {
  TempDir dir;
  std::string plain = ReadWholeFile(MakeSshKeygenKey(dir, "rsa", "rsa", 1024));
  std::string encrypted = ReadWholeFile(MakeSshKeygenKey(dir, "rsa-n", "rsa", 1024, "secret phrase"));
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  size_t dekAt = encrypted.find("AES-128-CBC,") + 12;
  std::string iv = encrypted.substr(dekAt, 32);
  size_t bodyAt = plain.find('\n') + 1;
  struct Case {
    const char* name;
    std::string text;
    int32_t status;
  } cases[] = {
      {"OpenSSH's own format", ReadWholeFile(MakeSshKeygenKey(dir, "new", "ed25519", 256)), kKeyFileUnknownFormat},
      {"a public key", ReadWholeFile(dir.file("rsa.pub")), kKeyFileUnknownFormat},
      {"begin line with a trailing blank", replace(plain, "-----\n", "----- \n"), kKeyFileUnknownFormat},
      {"another cipher", replace(encrypted, "AES-128-CBC", "AES-256-CBC"), kKeyFileUnknownFormat},
      {"an IV of 31 digits", replace(encrypted, iv, iv.substr(1)), kKeyFileUnknownFormat},
      {"an IV that is not hex", replace(encrypted, iv, "Z" + iv.substr(1)), kKeyFileUnknownFormat},
      {"another Proc-Type", replace(encrypted, "4,ENCRYPTED", "4,SIGNED"), kKeyFileUnknownFormat},
      {"headers only", plain.substr(0, bodyAt), kKeyFileUnknownFormat},
      // The last Base64 quantum removed: 1 to 3 bytes fewer, whatever the padding, so never whole blocks.
      {"body cut to a partial block", encrypted.substr(0, encrypted.find("\n-----END") - 4) +
                                          encrypted.substr(encrypted.find("\n-----END")),
       kKeyFileInvalidData},
      {"body not Base64", plain.substr(0, bodyAt) + "****\n-----END RSA PRIVATE KEY-----\n", kKeyFileInvalidData},
      {"body cut short", plain.substr(0, plain.size() / 2) + "\n-----END RSA PRIVATE KEY-----\n",
       kKeyFileInvalidData},
      {"DSA label on an RSA key", replace(replace(plain, "BEGIN RSA", "BEGIN DSA"), "END RSA", "END DSA"),
       kKeyFileInvalidData},
  };
  for (const Case& c : cases) {
    ScriptedKeyUser user;
    user.passphrases = {"secret phrase"};
    IKwPrivateKeyFile holder;
    EXPECT_FALSE(Load(holder, dir.write("bad", c.text), user)) << c.name;
    EXPECT_EQ(holder.status, c.status) << c.name;
    EXPECT_EQ(holder.key, nullptr) << c.name;
  }

  IKwPrivateKeyFile holder;
  ScriptedKeyUser user;
  EXPECT_FALSE(Load(holder, dir.file("missing"), user));
  EXPECT_EQ(holder.status, kKeyFileCannotOpen);
  // No path at all: nothing to report.
  EXPECT_FALSE(LoadPrivateKeyFile(holder, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(holder.status, kKeyFileLoaded);
  // The holder's own path when none is given.
  holder.path.Reassign(Wide(dir.file("rsa")).c_str());
  EXPECT_TRUE(LoadPrivateKeyFile(holder, nullptr, nullptr, nullptr, nullptr));
}

TEST(PrivateKeyFile, ContinuedHeaderLinesAreSkipped) {
  TempDir dir;
  std::string plain = ReadWholeFile(MakeSshKeygenKey(dir, "rsa", "rsa", 1024));
  size_t bodyAt = plain.find('\n') + 1;
  std::string text = plain.substr(0, bodyAt) + "Comment: one \\\ncontinued: line with DEK-Info: nothing\n" +
                     plain.substr(bodyAt);
  ScriptedKeyUser user;
  IKwPrivateKeyFile holder;
  EXPECT_TRUE(Load(holder, dir.write("k", text), user));
}

namespace {

// The parts of an SSH.com private-key file made by puttygen without a pass
// phrase, and a file put together again from parts.
struct SshComParts {
  std::string type;
  std::string keyData;
};

std::string Unbase64(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (c > ' ') clean += c;
  }
  std::string out(clean.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<uint8_t*>(out.data()), reinterpret_cast<const uint8_t*>(clean.data()),
                          static_cast<int>(clean.size()));
  out.resize(static_cast<size_t>(n) - (clean.size() - clean.find_last_not_of('=') - 1));
  return out;
}

uint32_t Be32(const std::string& s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}

std::string Put32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

SshComParts SplitSshCom(const std::string& file) {
  std::string body;
  size_t pos = file.find('\n') + 1;
  while (pos < file.size()) {
    size_t end = file.find('\n', pos);
    std::string line = file.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("----", 0) == 0) break;
    if (line.find(':') == std::string::npos && line.find('"') == std::string::npos) body += line;
  }
  std::string blob = Unbase64(body);
  SshComParts parts;
  size_t at = 8;
  uint32_t typeLength = Be32(blob, at);
  parts.type = blob.substr(at + 4, typeLength);
  at += 4 + typeLength;
  at += 4 + Be32(blob, at);  // cipher "none"
  parts.keyData = blob.substr(at + 4);
  return parts;
}

std::string JoinSshCom(const std::string& type, const std::string& cipher, const std::string& keyData) {
  std::string inner = Put32(static_cast<uint32_t>(type.size())) + type + Put32(static_cast<uint32_t>(cipher.size())) +
                      cipher + Put32(static_cast<uint32_t>(keyData.size())) + keyData;
  std::string blob = "\x3F\x6F\xF9\xEB" + Put32(static_cast<uint32_t>(inner.size() + 8)) + inner;
  std::string base64(4 * ((blob.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<uint8_t*>(base64.data()), reinterpret_cast<const uint8_t*>(blob.data()),
                          static_cast<int>(blob.size()));
  base64.resize(static_cast<size_t>(n));
  std::string text = "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nComment: \"made by hand\"\n";
  for (size_t i = 0; i < base64.size(); i += 70) text += base64.substr(i, 70) + "\n";
  return text + "---- END SSH2 ENCRYPTED PRIVATE KEY ----\n";
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

TEST(PrivateKeyFile, SshComKeyTypeAndLongPassphraseAsTheKey) {
  TempDir dir;
  std::string empty = dir.write("empty", "");
  std::string made = dir.file("rsa.sshcom");
  MustRun("puttygen -q -t rsa -b 1024 -O private-sshcom -o " + ShellQuote(made) + " --new-passphrase " +
          ShellQuote(empty) + " </dev/null");
  SshComParts parts = SplitSshCom(ReadWholeFile(made));
  ASSERT_NE(parts.type.find("rsa"), std::string::npos) << parts.type;

  // Encrypted with the first 24 bytes of a long pass phrase as the 3DES key.
  const std::string phrase = "twenty-four bytes or more, used as they are";
  std::string padded = parts.keyData + std::string((8 - parts.keyData.size() % 8) % 8, '\0');
  std::string plainPath = dir.write("keydata", padded);
  MustRun("openssl enc -des-ede3-cbc -nopad -K " + Hex(phrase.substr(0, 24)) + " -iv 0000000000000000 -in " +
          ShellQuote(plainPath) + " -out " + ShellQuote(dir.file("keydata.enc")));
  std::string direct = dir.write("direct.sshcom", JoinSshCom(parts.type, "3des-cbc", ReadWholeFile(dir.file("keydata.enc"))));
  ScriptedKeyUser user;
  user.passphrases = {phrase};
  IKwPrivateKeyFile holder;
  EXPECT_TRUE(Load(holder, direct, user));
  EXPECT_TRUE(user.boxes.empty());

  struct Case {
    const char* name;
    std::string type;
    std::string cipher;
    bool loads;
    int keyType;
  } cases[] = {
      {"rsa after other text", parts.type, "none", true, kPrivateKeyTypeRsa},
      {"dsa named before rsa", "x-dsa-rsa", "none", false, 0},  // an RSA key read as DSA is refused
      {"neither", "if-modn{sign{xyz-pkcs1-sha1}}", "none", false, 0},
      {"another cipher", parts.type, "aes128-cbc", false, 0},
  };
  for (const Case& c : cases) {
    ScriptedKeyUser nobody;
    IKwPrivateKeyFile h;
    EXPECT_EQ(Load(h, dir.write("case.sshcom", JoinSshCom(c.type, c.cipher, parts.keyData)), nobody), c.loads)
        << c.name;
    if (c.loads) {
      EXPECT_EQ(h.key->GetKeyType(), c.keyType) << c.name;
    } else {
      EXPECT_EQ(h.status, kKeyFileInvalidData) << c.name;
    }
  }
}
