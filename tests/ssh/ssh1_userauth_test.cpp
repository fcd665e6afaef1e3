// SSH1 user authentication against the SSH1 test server: the method order
// against the server's mask, the password road (profile, Login Agent,
// prompt), RSA keys from the key folder (challenge and response, the Login
// Agent, pass phrases, the warning lines).

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "peers/ssh1_peer.h"
#include "platform/message_box_flags.h"
#include "ssh/session/session_callback.h"
#include "ssh1_rig.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::vector<std::string> LinesOf(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = log.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A server whose host key stays the same from one instance to the next, so
// that the Login Agent's entries (keyed by it) are found again.
struct StableHost {
  StableHost() : keyFile(MakeSsh1UserKey(dir, "host")) {}
  Ssh1ServerOptions Options() const {
    Ssh1ServerOptions opt;
    opt.hostKeyFile = keyFile;
    return opt;
  }
  TempDir dir;
  std::string keyFile;
};

}  // namespace

// Profile password first (once, even empty), then the Login Agent's, then
// the user's; a refused agent password is dropped before anyone is asked;
// nobody to ask ends the method.
TEST(Ssh1UserAuth, PasswordRoad) {
  StableHost host;
  UiRecorder sharedUi;  // one Login Agent across the sessions
  sharedUi.boxAnswer = IDYES;
  struct Round {
    const char* why;
    std::vector<std::string> accepted;
    const char* profilePassword;
    std::vector<std::optional<std::string>> typed;
    bool withCallback;
    bool ok;
    std::vector<std::string> serverSaw;  // "AUTH password ..." lines
    std::vector<std::string> agentTraffic;  // new in this round
    int prompts;
  } rounds[] = {
      {"the profile's password", {"old"}, "old", {}, true, true, {"AUTH password ok old"}, {"701 ssh-password old"}, 0},
      {"an empty profile password, then the agent's", {"old"}, "", {}, true, true,
       {"AUTH password fail ", "AUTH password ok old"}, {"700 ssh-password found", "701 ssh-password old"}, 0},
      {"the agent's is refused and dropped before the prompt", {"new"}, "wrong", {std::string("new")}, true, true,
       {"AUTH password fail wrong", "AUTH password fail old", "AUTH password ok new"},
       {"700 ssh-password found", "702 ssh-password", "701 ssh-password new"}, 1},
      {"the prompt cancelled", {"other"}, "wrong", {std::nullopt}, true, false,
       {"AUTH password fail wrong", "AUTH password fail new"}, {"700 ssh-password found", "702 ssh-password"}, 1},
      {"nobody to ask", {"other"}, "wrong", {}, false, false, {"AUTH password fail wrong"}, {}, 0},
  };
  size_t trafficSeen = 0;
  size_t promptsSeen = 0;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.why);
    Ssh1ServerOptions opt = host.Options();
    opt.passwords = r.accepted;
    opt.authMask = {3};
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    rig.settings.connectionParams.callbackUserData = &sharedUi;
    if (!r.withCallback) {
      // Without anyone to ask, the host key must be known already.
      rig.settings.connectionParams.callback = nullptr;
      RunCommand("printf '%s' " + ShellQuote(server.hostKey().KnownHostsLine("[127.0.0.1]:" +
                                                                            std::to_string(server.port()))) +
                 " > " + ShellQuote(rig.KnownHostsPath()));
    }
    rig.settings.connectionParams.password.AssignCString(r.profilePassword);
    // The host key question only once: the known-hosts file is per rig.
    for (const auto& t : r.typed) sharedUi.Answer(t);
    EXPECT_EQ(rig.Handshake(server.port()), r.ok);
    rig.engine->Disconnect(nullptr, -1);
    ASSERT_TRUE(server.WaitForLog("END", 10000));
    EXPECT_EQ(LinesOf(server.Log(), "AUTH password"), r.serverSaw);
    std::vector<std::string> traffic = sharedUi.AgentTraffic();
    EXPECT_EQ(std::vector<std::string>(traffic.begin() + long(trafficSeen), traffic.end()), r.agentTraffic);
    trafficSeen = traffic.size();
    std::vector<std::string> prompts = sharedUi.Prompts();
    ASSERT_EQ(prompts.size() - promptsSeen, size_t(r.prompts));
    for (size_t i = promptsSeen; i < prompts.size(); ++i) {
      EXPECT_EQ(prompts[i], "Enter login password for 'qvn@127.0.0.1'.");
      EXPECT_EQ(sharedUi.Captions()[i], "User Auth. | SSH1");
      EXPECT_EQ(sharedUi.Masked()[i], 1);
    }
    promptsSeen = prompts.size();
  }
}

// The order runs against what the server offers: a method the server's
// mask lacks is never tried; a server that needs no authentication gets no
// method at all.
TEST(Ssh1UserAuth, MethodOrderAndTheServersMask) {
  TempDir keys;
  std::string key = MakeSsh1UserKey(keys, "mine");
  ASSERT_FALSE(key.empty());
  struct Case {
    const char* why;
    std::vector<int> mask;
    bool noAuth;
    std::vector<std::string> log;
  } cases[] = {
      {"password, then key; the server takes only keys",
       {2},
       false,
       {"Trying 'publickey' user auth. method...", "Server accepted 'mine' for SSH1 'publickey' user auth.",
        "'publickey' user auth. method succeeded!"}},
      {"both offered: the password first", {2, 3}, false,
       {"Trying 'password' user auth. method...", "'password' user auth. method succeeded!"}},
      {"no authentication needed", {2, 3}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1ServerOptions opt;
    opt.authMask = c.mask;
    opt.noAuth = c.noAuth;
    opt.authorizedKeys = {key + ".pub"};
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    rig.InstallKey(key, "mine");
    ASSERT_TRUE(rig.Handshake(server.port())) << server.Log();
    std::vector<std::string> log = rig.ui.Log();
    log.erase(std::remove_if(log.begin(), log.end(), [](const std::string& l) { return l.empty(); }), log.end());
    EXPECT_EQ(log, c.log);
  }
}

// RSA keys of the key folder in sorted order: a key the server does not
// know is passed over without a line; the one it takes is answered and kept
// in the Login Agent, so the next session needs no pass phrase; a challenge
// whose top byte is zero is answered too.
TEST(Ssh1UserAuth, KeysFromTheKeyFolder) {
  TempDir keys;
  std::string stranger = MakeSsh1UserKey(keys, "a-stranger");
  std::string locked = MakeSsh1UserKey(keys, "b-locked", "secret words");
  ASSERT_FALSE(stranger.empty());
  ASSERT_FALSE(locked.empty());
  for (const char* top : {"nonzero", "zero"}) {
    SCOPED_TRACE(top);
    Ssh1ServerOptions opt;
    opt.authMask = {2};
    opt.challengeTop = top;
    opt.authorizedKeys = {locked + ".pub"};
    UiRecorder sharedUi;
    sharedUi.boxAnswer = IDYES;
    for (int session = 0; session < 2; ++session) {
      SCOPED_TRACE(session);
      Ssh1ServerPeer server(opt);
      std::string error;
      ASSERT_TRUE(server.Start(&error)) << error;
      Ssh1Rig rig;
      rig.settings.connectionParams.callbackUserData = &sharedUi;
      rig.InstallKey(stranger, "a-stranger");
      rig.InstallKey(locked, "b-locked");
      const size_t promptsBefore = sharedUi.Prompts().size();
      if (session == 0) sharedUi.Answer(std::string("secret words"));
      EXPECT_TRUE(rig.Handshake(server.port())) << server.Log();
      std::vector<std::string> prompts = sharedUi.Prompts();
      if (session == 0) {
        ASSERT_EQ(prompts.size(), promptsBefore + 1);
        // The reader names the key by its file and comment.
        EXPECT_EQ(prompts.back(),
                  "Please enter the password for the following private key file:\r\n\r\n> b-locked (b-locked key)");
        EXPECT_EQ(sharedUi.Captions().back(), "Private Key | SSH1");
      } else {
        // The Login Agent's copy: no pass phrase.
        EXPECT_EQ(prompts.size(), promptsBefore);
      }
      std::vector<std::string> log = sharedUi.Log();
      EXPECT_TRUE(HasLine(log, "Server accepted 'b-locked' for SSH1 'publickey' user auth."));
      for (const auto& l : log) EXPECT_EQ(l.find("a-stranger"), std::string::npos) << l;
      EXPECT_EQ(LinesOf(server.Log(), "AUTH rsa"),
                (std::vector<std::string>{"AUTH rsa refused 1024",
                                          std::string("AUTH rsa challenge") + (std::string(top) == "zero" ? " zero-top" : ""),
                                          "AUTH rsa-response ok"}));
    }
    std::vector<std::string> traffic = sharedUi.AgentTraffic();
    EXPECT_EQ(std::count_if(traffic.begin(), traffic.end(),
                            [](const std::string& t) { return t.rfind("701 ssh-rsa1", 0) == 0; }),
              2);
  }
}

// Keys that cannot be used give their warning line and the next key (or
// method) follows.
TEST(Ssh1UserAuth, KeyFilesThatCannotBeUsed) {
  TempDir keys;
  std::string locked = MakeSsh1UserKey(keys, "locked", "secret words");
  std::string known = MakeSsh1UserKey(keys, "known");
  ASSERT_FALSE(locked.empty());
  // The seed key of the fuzz corpus (pass phrase "fuzz-seed"): an existing
  // SSH1 key file, refused by a server that does not know it.
  const std::string seed = keys.file("seed");
  RunCommand("cp " + ShellQuote(QVN_SOURCE_DIR "/fuzz/corpus/ssh1_private_key_file/rsa1-3des") + " " +
             ShellQuote(seed));
  ASSERT_FALSE(WriteSsh1PublicKey(seed, "fuzz-seed").empty());
  keys.write("corrupt", "SSH PRIVATE KEY FILE FORMAT 1.1\n not really");
  keys.write("corrupt.pub", "1024 65537 5 x\n");
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> install;  // path, name
    std::vector<std::string> authorized;
    std::vector<std::optional<std::string>> typed;
    const char* keyName;
    bool ok;
    std::vector<std::string> lines;  // warnings and errors, in order
  } cases[] = {
      {"pass phrase cancelled", {{locked, "locked"}}, {locked}, {std::nullopt}, "", false,
       {"[ WARNING ] 'locked' private key decryption cancelled."}},
      {"corrupt file, then a good key", {{keys.file("corrupt"), "corrupt"}, {known, "known"}}, {known}, {}, "", true,
       {"[ WARNING ] 'corrupt' is corrupted or in incompatible format."}},
      {"the seed key, unknown to the server", {{seed, "seed"}}, {known}, {}, "", false, {}},
      {"the seed key, known", {{seed, "seed"}}, {seed}, {std::string("fuzz-seed")}, "", true, {}},
      {"the key the settings name", {{locked, "locked"}, {known, "known"}}, {known, locked}, {}, "known", true, {}},
      {"a named key that is not there", {{known, "known"}}, {known}, {}, "zzz", false,
       {"[ ERROR   ] Cannot find 'zzz' for SSH1 'publickey' user auth."}},
      {"an empty key folder", {}, {known}, {}, "", false,
       {"[ ERROR   ] Cannot find any key file for SSH1 'publickey' user auth."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1ServerOptions opt;
    opt.authMask = {2};
    for (const auto& a : c.authorized) opt.authorizedKeys.push_back(a + ".pub");
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1Rig rig;
    for (const auto& [path, name] : c.install) rig.InstallKey(path, name);
    for (const auto& t : c.typed) rig.ui.Answer(t);
    rig.settings.ssh1Prefs.keyName.Reassign(std::u16string(c.keyName, c.keyName + std::strlen(c.keyName)).c_str());
    EXPECT_EQ(rig.Handshake(server.port()), c.ok) << server.Log();
    std::vector<std::string> lines;
    for (const auto& l : rig.ui.Log())
      if (l.rfind("[ ", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, c.lines);
  }
}
