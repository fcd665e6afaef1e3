// The Login Agent dialog without a window: key pairs made by ssh-keygen and
// puttygen added from either half, pass phrases asked as the key readers do,
// the rows of the store, and OK and Cancel while sessions add and remove
// entries of the same store in between.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/model/agent_key_files.h"
#include "app/model/login_agent_session.h"
#include "app/model/options_file.h"
#include "app/model/text_convert.h"
#include "foundation/base64.h"
#include "foundation/xml_file.h"
#include "key_fixtures.h"
#include "platform/message_box_flags.h"
#include "ssh/keys/private_key_file.h"
#include "ssh/settings/app_options.h"
#include "ssh/trust/agent_key_list.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::u16string Wide(const std::string& s) { return FromAnsi(s.c_str()); }
std::string Narrow(const std::u16string& s) { return ToAnsi(s); }

// The user in front of the dialog: answers prompts and boxes from lists and
// records what was shown.
struct ScriptedAgentUi : AgentKeyFileUi {
  std::vector<std::optional<std::string>> passphrases;
  std::vector<int32_t> buttons;
  std::vector<std::string> prompts;
  std::vector<std::pair<uint32_t, std::string>> errors;

  void ShowKeyFileError(uint32_t stringId, const char16_t* detail) override {
    errors.emplace_back(stringId, Narrow(detail));
  }
  bool AskPassphrase(IKwByteString& out, const char* text, const char* caption) override {
    EXPECT_STREQ(caption, "Private Key");
    prompts.push_back(text);
    if (passphrases.empty()) return false;
    std::optional<std::string> answer = passphrases.front();
    passphrases.erase(passphrases.begin());
    if (!answer) return false;
    out.Assign(answer->data(), static_cast<int32_t>(answer->size()));
    return true;
  }
  int32_t ShowKeyLoadMessage(const char*, const char*, uint32_t) override {
    if (buttons.empty()) return IDCANCEL;
    int32_t button = buttons.front();
    buttons.erase(buttons.begin());
    return button;
  }
};

std::string Prompt(const std::string& name) {
  return "Please enter the password for the following private key file:\r\n\r\n> " + name;
}

// The key pairs of every kind the dialog reads, made once.
class LoginAgentKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const TempDir& d = *dir_;
    MakeSshKeygenKey(d, "rsa", "rsa", 2048);
    MakeSshKeygenKey(d, "dsa", "dsa", 1024, "dsa phrase");
    const std::string phrase = d.write("phrase", "putty phrase");
    MustRun("puttygen -q -t rsa -b 1024 -O private-sshcom -o " + ShellQuote(d.file("sshcom")) +
            " --new-passphrase " + ShellQuote(phrase) + " </dev/null");
    MustRun("puttygen " + ShellQuote(d.file("sshcom")) + " -O public-openssh -o " + ShellQuote(d.file("sshcom.pub")) +
            " --old-passphrase " + ShellQuote(phrase) + " </dev/null");
    for (const char* name : {"rsa1", "rsa1-locked"}) {
      bool locked = std::string(name) == "rsa1-locked";
      MustRun("puttygen -q -t rsa1 -b 1024 -C " + ShellQuote(std::string(name) + " key") + " -o " +
              ShellQuote(d.file(name)) + " --new-passphrase " + (locked ? ShellQuote(phrase) : "/dev/null") +
              " </dev/null");
      MustRun("puttygen " + ShellQuote(d.file(name)) + " -O public -o " + ShellQuote(d.file(name) + ".pub") +
              (locked ? " --old-passphrase " + ShellQuote(phrase) : "") + " </dev/null");
    }
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::u16string Path(const std::string& name) { return Wide(dir_->file(name)); }

  // An entry read from a pair with the given answers; fails the test when
  // it cannot be read.
  static void Load(const std::string& name, AgentKeyEntry& entry, std::optional<std::string> phrase = {}) {
    ScriptedAgentUi ui;
    if (phrase) ui.passphrases = {phrase};
    ASSERT_TRUE(LoadAgentKeyFile(Path(name), ui, entry)) << name;
    EXPECT_TRUE(ui.errors.empty());
  }

  static TempDir* dir_;
};

TempDir* LoginAgentKeys::dir_ = nullptr;

std::string Fingerprint(const IKwAgentKey& entry) {
  IKwWideString text;
  FormatAgentKeyFingerprint(text, entry);
  return Narrow(text.GetString());
}

// What the store holds, head first.
std::vector<std::string> Kinds(const IKwAgentKeyList& store) {
  std::vector<std::string> kinds;
  for (const IKwAgentKey* e = store.head; e; e = e->next) kinds.push_back(e->kind.GetString());
  return kinds;
}

size_t Count(const IKwAgentKeyList& store) { return Kinds(store).size(); }

// A credential entry as a session stores it (event 701): a 16-byte id made
// from the tag.
struct Credential {
  uint8_t id[16];
  uint8_t secret[3] = {'p', 'w', 0};
  IKwAgentRequest request;
  Credential(const char* kind, uint8_t tag, const char16_t* text1 = nullptr) {
    for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(tag + i);
    secret[2] = tag;
    request.kind = kind;
    request.id = id;
    request.idLength = 16;
    request.secret = secret;
    request.secretLength = 3;
    request.comment = text1;
  }
};

IKwAgentKey* AddCredential(IKwAgentKeyList& store, const char* kind, uint8_t tag, const char16_t* text1 = nullptr) {
  return store.Add(Credential(kind, tag, text1).request);
}

void RemoveCredential(IKwAgentKeyList& store, const char* kind, uint8_t tag) {
  Credential c(kind, tag);
  store.Remove(kind, c.id, 16);
}

std::vector<std::string> RowTexts(const LoginAgentSession& session) {
  std::vector<std::string> texts;
  for (const LoginAgentSession::Row& row : session.Rows()) texts.push_back(row.kind + " " + Narrow(row.text1));
  return texts;
}

}  // namespace

TEST_F(LoginAgentKeys, EitherHalfOfAPairNamesIt) {
  const TempDir& d = *dir_;
  d.write("lonely.pub", "");
  d.write("nopub", "");
  d.write("upper", "");
  d.write("upper.PUB", "");
  mkdir(d.file("folder.pub").c_str(), 0700);
  d.write("folder", "");
  struct Case {
    const char* chosen;
    const char* resolved;  // none: refused
    uint32_t error;
    const char* detail;
  } cases[] = {
      {"rsa", "rsa", 0, ""},
      {"rsa.pub", "rsa", 0, ""},
      {"upper.PUB", "upper", 0, ""},
      {"lonely.pub", nullptr, kPrivateKeyNotFoundText, "lonely"},
      {"nopub", nullptr, kPublicKeyNotFoundText, "nopub.pub"},
      {"folder", nullptr, kPublicKeyNotFoundText, "folder.pub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    ScriptedAgentUi ui;
    std::u16string path = Path(c.chosen);
    EXPECT_EQ(ResolveKeyPairPath(path, ui), c.resolved != nullptr);
    if (c.resolved) {
      EXPECT_EQ(path, Path(c.resolved));
      EXPECT_TRUE(ui.errors.empty());
    } else {
      ASSERT_EQ(ui.errors.size(), 1u);
      EXPECT_EQ(ui.errors[0].first, c.error);
      EXPECT_EQ(ui.errors[0].second, d.file(c.detail));
    }
  }

  // Several files at once: each pair once, in name order; a failing file is
  // reported and the others still load.
  ScriptedAgentUi ui;
  std::vector<std::u16string> paths =
      ResolveChosenKeyFiles({Path("rsa.pub"), Path("rsa"), Path("lonely.pub"), Path("dsa")}, ui);
  EXPECT_EQ(paths, (std::vector<std::u16string>{Path("dsa"), Path("rsa")}));
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_EQ(ui.errors[0].first, kPrivateKeyNotFoundText);
}

TEST_F(LoginAgentKeys, EveryKindOfKeyFileGivesItsEntry) {
  struct Case {
    const char* name;
    const char* kind;
    std::optional<std::string> phrase;
    const char* promptName;  // none: no prompt
    bool ssh1;
  } cases[] = {
      {"rsa", "ssh-rsa", {}, nullptr, false},
      {"dsa", "ssh-dss", "dsa phrase", "dsa", false},
      {"sshcom", "ssh-rsa", "putty phrase", "sshcom", false},
      {"rsa1", "ssh-rsa1", {}, nullptr, true},
      {"rsa1-locked", "ssh-rsa1", "putty phrase", "rsa1-locked (rsa1-locked key)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAgentUi ui;
    if (c.phrase) ui.passphrases = {c.phrase};
    AgentKeyEntry entry;
    ASSERT_TRUE(LoadAgentKeyFile(Path(c.name), ui, entry));
    EXPECT_TRUE(ui.errors.empty());
    if (c.promptName) {
      EXPECT_EQ(ui.prompts, std::vector<std::string>{Prompt(c.promptName)});
    } else {
      EXPECT_TRUE(ui.prompts.empty());
    }
    EXPECT_EQ(entry.kind, c.kind);
    EXPECT_EQ(Narrow(entry.text1), c.name);
    EXPECT_GT(entry.secretLength, 0);

    IKwAgentKeyList store;
    const IKwAgentKey* added = store.Add(entry.AsRequest());
    ASSERT_TRUE(added);
    const std::string pub = dir_->file(std::string(c.name) + ".pub");
    std::string md5;
    if (c.ssh1) {
      std::istringstream shown(MustRun("puttygen " + ShellQuote(dir_->file(c.name)) + " -l -E md5 </dev/null"));
      std::string bits;
      shown >> bits >> md5;
    } else {
      // The id is the public key file's blob.
      std::istringstream line(ReadWholeFile(pub));
      std::string type, base64;
      line >> type >> base64;
      IKwByteString blob;
      blob.AssignCString(base64.c_str());
      int32_t n = Base64Decode(blob.GetBuffer(blob.length), nullptr, blob.length);
      ASSERT_EQ(n, entry.idLength);
      EXPECT_EQ(std::string(blob.GetString(), static_cast<size_t>(n)),
                std::string(reinterpret_cast<const char*>(entry.id.data), static_cast<size_t>(n)));
      std::istringstream listed(MustRun("ssh-keygen -l -E md5 -f " + ShellQuote(pub)));
      std::string bits;
      listed >> bits >> md5;
      // The secret is the key itself, as a session reads it back.
      IKwPrivateKeyFile holder;
      EXPECT_TRUE(CreatePrivateKeyFromBlob(added->secret, holder, added->secretLength));
    }
    if (md5.rfind("MD5:", 0) == 0) md5 = md5.substr(4);
    EXPECT_EQ(Fingerprint(*added), md5);
  }
}

TEST_F(LoginAgentKeys, ACancelledPassPhraseAddsNothingAndShowsNothing) {
  for (const char* name : {"dsa", "sshcom", "rsa1-locked"}) {
    SCOPED_TRACE(name);
    ScriptedAgentUi ui;
    ui.passphrases = {std::nullopt};
    AgentKeyEntry entry;
    EXPECT_FALSE(LoadAgentKeyFile(Path(name), ui, entry));
    EXPECT_EQ(ui.prompts.size(), 1u);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(entry.secretLength, 0);
  }

  // A wrong pass phrase, then Cancel in the retry box: no key, no error box.
  ScriptedAgentUi wrong;
  wrong.passphrases = {std::string("not it")};
  wrong.buttons = {IDCANCEL};
  AgentKeyEntry entry;
  EXPECT_FALSE(LoadAgentKeyFile(Path("dsa"), wrong, entry));
  EXPECT_TRUE(wrong.errors.empty());
}

TEST_F(LoginAgentKeys, AFileThatIsNoKeyShowsItsBox) {
  const TempDir& d = *dir_;
  d.write("garbage", "-----BEGIN RSA PRIVATE KEY-----\nnot a key\n-----END RSA PRIVATE KEY-----\n");
  d.write("garbage.pub", ReadWholeFile(d.file("rsa.pub")));
  d.write("nothing", "hello\n");
  d.write("nothing.pub", "hello\n");
  for (const char* name : {"garbage", "nothing"}) {
    SCOPED_TRACE(name);
    ScriptedAgentUi ui;
    AgentKeyEntry entry;
    EXPECT_FALSE(LoadAgentKeyFile(Path(name), ui, entry));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].first, kKeyFileUnusableText);
    EXPECT_EQ(ui.errors[0].second, d.file(std::string(name) + ".pub"));
  }
}

TEST(LoginAgentRows, OldestFirstThenByKindAndNewKeysOnTop) {
  IKwAgentKeyList store;
  AddCredential(store, "ssh-password", 1, u"A");
  AddCredential(store, "ssh-kbdint", 2, u"K");
  AddCredential(store, "ssh-password", 3, u"B");
  LoginAgentSession session(store, true);
  EXPECT_EQ(RowTexts(session), (std::vector<std::string>{"ssh-kbdint K", "ssh-password A", "ssh-password B"}));

  Credential c("ssh-password", 9, u"C");
  EXPECT_TRUE(session.AddKey(c.request));
  EXPECT_EQ(RowTexts(session),
            (std::vector<std::string>{"ssh-kbdint K", "ssh-password C", "ssh-password A", "ssh-password B"}));
  // A key the store already holds is not added again.
  EXPECT_FALSE(session.AddKey(c.request));
  EXPECT_EQ(session.Rows().size(), 4u);
  // The fingerprint column is the MD5 of the id.
  EXPECT_EQ(Narrow(session.Rows()[1].fingerprint), Fingerprint(*store.head));
  EXPECT_EQ(session.Rows()[1].fingerprint.size(), 47u);
}

TEST_F(LoginAgentKeys, OkMakesRemovalsFinalAndCancelTakesAddedKeysOut) {
  AgentKeyEntry rsa, dsa, rsa1;
  Load("rsa", rsa);
  Load("dsa", dsa, "dsa phrase");
  Load("rsa1", rsa1);
  uint32_t flags = kOptionLoginAgent;

  {  // Cancel after adding two keys leaves the store as it was.
    IKwAgentKeyList store;
    AddCredential(store, "ssh-password", 1);
    LoginAgentSession session(store, true);
    EXPECT_TRUE(session.AddKey(rsa.AsRequest()));
    EXPECT_TRUE(session.AddKey(dsa.AsRequest()));
    EXPECT_EQ(Count(store), 3u);  // in the store while the dialog is open
    session.Rollback();
    EXPECT_EQ(Kinds(store), std::vector<std::string>{"ssh-password"});
  }
  {  // OK after removing one of three frees exactly that one.
    IKwAgentKeyList store;
    store.Add(rsa.AsRequest());
    store.Add(dsa.AsRequest());
    store.Add(rsa1.AsRequest());
    LoginAgentSession session(store, true);
    ASSERT_EQ(RowTexts(session), (std::vector<std::string>{"ssh-dss dsa", "ssh-rsa rsa", "ssh-rsa1 rsa1"}));
    session.RemoveRows({1});
    EXPECT_EQ(Count(store), 3u);  // only on OK
    session.Commit(flags, nullptr);
    EXPECT_EQ(Kinds(store), (std::vector<std::string>{"ssh-rsa1", "ssh-dss"}));
  }
  {  // Remove all, add a new key, OK: only the new key is left.
    IKwAgentKeyList store;
    store.Add(rsa.AsRequest());
    store.Add(dsa.AsRequest());
    LoginAgentSession session(store, true);
    session.RemoveAll();
    EXPECT_TRUE(session.Rows().empty());
    EXPECT_TRUE(session.AddKey(rsa1.AsRequest()));
    session.Commit(flags, nullptr);
    EXPECT_EQ(Kinds(store), std::vector<std::string>{"ssh-rsa1"});
  }
  {  // A key re-added while its removal is pending stays.
    IKwAgentKeyList store;
    store.Add(rsa.AsRequest());
    store.Add(dsa.AsRequest());
    LoginAgentSession session(store, true);
    session.RemoveAll();
    EXPECT_TRUE(session.AddKey(rsa.AsRequest()));
    EXPECT_EQ(RowTexts(session), std::vector<std::string>{"ssh-rsa rsa"});
    session.Commit(flags, nullptr);
    EXPECT_EQ(Kinds(store), std::vector<std::string>{"ssh-rsa"});
  }
  {  // ... and Cancel then keeps both, the re-added one included.
    IKwAgentKeyList store;
    store.Add(rsa.AsRequest());
    store.Add(dsa.AsRequest());
    LoginAgentSession session(store, true);
    session.RemoveRows({0, 1});
    EXPECT_TRUE(session.AddKey(dsa.AsRequest()));
    session.Rollback();
    EXPECT_EQ(Count(store), 2u);
  }
}

// A session's requests are served while the dialog waits, so entries come
// and go between the dialog's steps. These cases freed entries twice or
// lost entries with their secrets when the dialog held pointers into the
// store or a store of its own; AddressSanitizer watches them.
TEST_F(LoginAgentKeys, SessionsChangeTheStoreBetweenTheDialogsSteps) {
  AgentKeyEntry rsa, dsa;
  Load("rsa", rsa);
  Load("dsa", dsa, "dsa phrase");
  uint32_t flags = kOptionLoginAgent;

  {  // The store starts empty; a session stores a password while the dialog
     // adds a key; the dialog is cancelled.
    IKwAgentKeyList store;
    LoginAgentSession session(store, true);
    EXPECT_TRUE(session.AddKey(rsa.AsRequest()));
    AddCredential(store, "ssh-password", 1);
    session.Rollback();
    EXPECT_EQ(Kinds(store), std::vector<std::string>{"ssh-password"});
  }
  {  // A session removes a key the dialog added; Cancel has nothing to free.
    IKwAgentKeyList store;
    LoginAgentSession session(store, true);
    EXPECT_TRUE(session.AddKey(rsa.AsRequest()));
    store.Remove("ssh-rsa", rsa.id.data, rsa.idLength);
    session.Rollback();
    EXPECT_EQ(Count(store), 0u);
  }
  {  // A session removes an entry whose row the user then removes; OK.
    IKwAgentKeyList store;
    AddCredential(store, "ssh-password", 1);
    AddCredential(store, "ssh-password", 2);
    LoginAgentSession session(store, true);
    RemoveCredential(store, "ssh-password", 1);
    session.RemoveAll();
    session.Commit(flags, nullptr);
    EXPECT_EQ(Count(store), 0u);
  }
  {  // A session stores a password the dialog never showed; the user removes
     // every row and presses OK: the unseen entry stays.
    IKwAgentKeyList store;
    store.Add(rsa.AsRequest());
    LoginAgentSession session(store, true);
    AddCredential(store, "ssh-password", 7);
    session.RemoveAll();
    session.Commit(flags, nullptr);
    EXPECT_EQ(Kinds(store), std::vector<std::string>{"ssh-password"});
  }
  {  // The user removes a key, a session removes it too, the user adds it
     // again and cancels: the key was new to the store, so it goes.
    IKwAgentKeyList store;
    store.Add(dsa.AsRequest());
    LoginAgentSession session(store, true);
    session.RemoveAll();
    store.Remove("ssh-dss", dsa.id.data, dsa.idLength);
    EXPECT_TRUE(session.AddKey(dsa.AsRequest()));
    EXPECT_EQ(Count(store), 1u);
    session.Rollback();
    EXPECT_EQ(Count(store), 0u);
  }
}

TEST(LoginAgentSwitch, OkWritesTheSwitchOnlyWhenItChangedAndKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.write("options.inx",
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                     "<QuorvaneOptions LoginAgent=\"1\" Extra=\"kept\">\r\n"
                                     "\t<ProxyServer Type=\"4\" Address=\"proxy1\" Port=\"1080\"/>\r\n"
                                     "\t<CryptographicEngine SilentFallback=\"1\"/>\r\n"
                                     "</QuorvaneOptions>\r\n");
  const std::u16string wide = Wide(path);
  IKwAgentKeyList store;

  {  // Unchanged: the file is not written.
    uint32_t flags = kOptionLoginAgent;
    chmod(path.c_str(), 0644);
    LoginAgentSession session(store, true);
    session.ToggleEnabled();
    session.ToggleEnabled();
    session.Commit(flags, wide.c_str());
    EXPECT_EQ(flags, kOptionLoginAgent);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
  {  // Switched off and cancelled: nothing changes.
    uint32_t flags = kOptionLoginAgent;
    LoginAgentSession session(store, true);
    session.ToggleEnabled();
    session.Rollback();
    EXPECT_EQ(flags, kOptionLoginAgent);
  }
  {  // Switched off with OK: the bit and "LoginAgent" change, the rest stays.
    uint32_t flags = kOptionLoginAgent | 0x10;
    LoginAgentSession session(store, true);
    session.ToggleEnabled();
    session.Commit(flags, wide.c_str());
    EXPECT_EQ(flags, 0x10u);
    IKwXmlNode* doc = nullptr;
    ASSERT_EQ(LoadXmlFile(doc, wide.c_str()), 1);
    IKwXmlNode* root = IKwXmlNode::FindPath(doc, u"QuorvaneOptions", nullptr, false);
    ASSERT_TRUE(root);
    EXPECT_EQ(std::u16string(root->GetAttribute(u"LoginAgent", u"")), u"0");
    EXPECT_EQ(std::u16string(root->GetAttribute(u"Extra", u"")), u"kept");
    IKwXmlNode* proxy = IKwXmlNode::FindPath(nullptr, u"ProxyServer", root, false);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->GetIntAttribute(u"Port", 0), 1080);
    EXPECT_TRUE(IKwXmlNode::FindPath(nullptr, u"CryptographicEngine", root, false));
    FreeXmlDocument(doc);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST(OptionsFile, OnlyAMissingFileStartsEmpty) {
  TempDir dir;
  // Missing: made with its root.
  const std::u16string fresh = Wide(dir.file("options.inx"));
  EXPECT_TRUE(WriteLoginAgentOption(fresh.c_str(), false));
  EXPECT_EQ(ReadWholeFile(dir.file("options.inx")),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QuorvaneOptions\r\n\tLoginAgent=\"0\"\r\n\t/>\r\n");

  // A foreign document keeps its elements; the root is added after them.
  const std::string foreign = dir.write("foreign/options.inx", "<Other A=\"1\"/>");
  EXPECT_TRUE(WriteLoginAgentOption(Wide(foreign).c_str(), true));
  const std::string written = ReadWholeFile(foreign);
  EXPECT_NE(written.find("<Other"), std::string::npos);
  EXPECT_LT(written.find("<Other"), written.find("<QuorvaneOptions"));

  // Exists but cannot be read (a folder in its place, or too large for the
  // reader): left alone.
  mkdir(dir.file("folder").c_str(), 0700);
  mkdir(dir.file("folder/options.inx").c_str(), 0700);
  EXPECT_FALSE(WriteLoginAgentOption(Wide(dir.file("folder/options.inx")).c_str(), false));
  struct stat st;
  EXPECT_EQ(stat(dir.file("folder/options.inx").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  const std::string big = dir.write("big/options.inx", "<QuorvaneOptions LoginAgent=\"1\"/>");
  ASSERT_EQ(truncate(big.c_str(), 3LL << 30), 0);
  EXPECT_FALSE(WriteLoginAgentOption(Wide(big).c_str(), false));
  ASSERT_EQ(stat(big.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3LL << 30);
}
