// Logins to real servers through the whole session, as the Start command
// runs it: OpenSSH's sshd for password, keyboard-interactive (PAM),
// publickey with RSA and DSA keys (plain and encrypted) and host-based
// authentication; a paramiko server for scripted keyboard-interactive
// steps, password change requests and banners.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "peers/paramiko_auth_peer.h"
#include "peers/host_based_login.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "ssh/link/local_address.h"
#include "ssh/session/session_callback.h"
#include "support/run_command.h"
#include "key_fixtures.h"
#include "userauth_session_rig.h"

using namespace qvn;
using namespace qvn::test;
using Strings = std::vector<std::string>;

namespace {

bool HasLine(const Strings& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Dump(const Strings& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

SshdOptions KeySshd() {
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  o.config["PasswordAuthentication"] = "no";
  return o;
}

}  // namespace

TEST(UserAuthSshd, PasswordFromTheProfileAndThenFromTheLoginAgent) {
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  SshdPeer sshd(o);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  UiRecorder ui;
  {
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "password").Password(account->password)));
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << sshd.Log();
    EXPECT_TRUE(sshd.WaitForLog("Accepted password for " + account->name));
    EXPECT_TRUE(ui.Prompts().empty());
    rig.Finish();
  }
  {
    // No password in the profile: the Login Agent holds the one that worked.
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "password")));
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log());
    EXPECT_TRUE(ui.Prompts().empty());
    rig.Finish();
  }
}

TEST(UserAuthSshd, TypedPasswordAfterAWrongStoredOne) {
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  SshdPeer sshd(SshdOptions::WithLegacyAlgorithms());
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  SessionRig rig;
  ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "password").Password("not-the-password")));
  rig.ui.Answer(account->password);
  EXPECT_TRUE(rig.Run()) << Dump(rig.ui.Log());
  EXPECT_EQ(rig.ui.Prompts(), Strings{"Enter login password for '" + account->name + "@127.0.0.1'."});
  EXPECT_TRUE(sshd.WaitForLog("Accepted password for " + account->name));
  rig.Finish();
}

TEST(UserAuthSshd, ServerGivingUpAfterMaxAuthTriesEndsTheSession) {
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  o.config["MaxAuthTries"] = "2";
  SshdPeer sshd(o);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  SessionRig rig;
  ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "password").Password("wrong-0")));
  for (int i = 1; i <= 10; ++i) rig.ui.Answer("wrong-" + std::to_string(i));
  EXPECT_FALSE(rig.Run());
  EXPECT_TRUE(rig.ui.WaitForCode(kEventSessionDenied, 15000)) << Dump(rig.ui.Log());
  EXPECT_LE(rig.ui.Prompts().size(), 2u) << "the loop ends with the connection";
  EXPECT_TRUE(HasLine(rig.ui.Log(), "'password' user auth. method failed!")) << Dump(rig.ui.Log());
  rig.Finish();
}

TEST(UserAuthSshd, KeyboardInteractiveThroughPam) {
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  SshdOptions o = SshdOptions::WithLegacyAlgorithms();
  o.config["UsePAM"] = "yes";
  o.config["KbdInteractiveAuthentication"] = "yes";
  o.config["PasswordAuthentication"] = "no";
  SshdPeer sshd(o);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  SessionRig rig;
  ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "password,keyboard-interactive")));
  rig.ui.Answer("wrong");
  rig.ui.Answer(account->password);
  EXPECT_TRUE(rig.Run()) << Dump(rig.ui.Log()) << sshd.Log();
  EXPECT_TRUE(sshd.WaitForLog("Accepted keyboard-interactive/pam for " + account->name)) << sshd.Log();
  Strings prompts = rig.ui.Prompts();
  ASSERT_EQ(prompts.size(), 2u) << Dump(prompts);
  EXPECT_EQ(prompts[0].substr(0, 12), "> Password: ") << prompts[0];
  EXPECT_NE(prompts[0].find("(Step 1 of 1)\r\nKeyboard-Interactive User Auth.\r\nfor "), std::string::npos)
      << prompts[0];
  Strings log = rig.ui.Log();
  EXPECT_FALSE(HasLine(log, "Trying 'password' user auth. method...")) << "sshd does not offer it";
  EXPECT_TRUE(HasLine(log, "'keyboard-interactive' user auth. method succeeded!")) << Dump(log);
  rig.Finish();
}

TEST(UserAuthSshd, PublicKeysFromTheKeyFolder) {
  struct Case {
    std::string type, passphrase;
  } cases[] = {{"rsa", ""}, {"rsa", "rsa pass phrase"}, {"dsa", ""}, {"dsa", "dsa pass phrase"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + (c.passphrase.empty() ? " plain" : " encrypted"));
    SshdPeer sshd(KeySshd());
    SessionRig rig;
    rig.MakeKey("id_" + c.type, c.type, c.passphrase);
    std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << rig.PublicKeyLine("id_" + c.type);
    ASSERT_TRUE(sshd.Start()) << sshd.Log();
    ASSERT_TRUE(rig.Load(ProfileParts(CurrentUserName(), sshd.port(), "publickey")));
    if (!c.passphrase.empty()) rig.ui.Answer(c.passphrase);
    EXPECT_TRUE(rig.Run()) << Dump(rig.ui.Log()) << sshd.Log();
    EXPECT_TRUE(sshd.WaitForLog("Accepted publickey for " + CurrentUserName())) << sshd.Log();
    EXPECT_TRUE(HasLine(rig.ui.Log(), "Server accepted 'id_" + c.type + "' for SSH2 'publickey' user auth."))
        << Dump(rig.ui.Log());
    EXPECT_EQ(rig.ui.Prompts().size(), c.passphrase.empty() ? 0u : 1u);
    rig.Finish();
  }
}

TEST(UserAuthSshd, UnauthorizedKeyIsRejectedAndTheNextOneLogsIn) {
  SshdPeer sshd(KeySshd());
  UiRecorder ui;
  SessionRig rig(&ui);
  rig.MakeKey("a_unknown", "rsa");
  rig.MakeKey("b_known", "dsa", "b-pass-phrase");
  std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << rig.PublicKeyLine("b_known");
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  ASSERT_TRUE(rig.Load(ProfileParts(CurrentUserName(), sshd.port(), "publickey")));
  ui.Answer("b-pass-phrase");
  EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << sshd.Log();
  Strings log = ui.Log();
  EXPECT_TRUE(HasLine(log, "[ WARNING ] Server rejected 'a_unknown' for SSH2 'publickey' user auth.")) << Dump(log);
  EXPECT_TRUE(HasLine(log, "Server accepted 'b_known' for SSH2 'publickey' user auth.")) << Dump(log);
  rig.Finish();
  // The next session signs with the Login Agent's copy: no pass phrase, and
  // the file is not read.
  std::ofstream(rig.keys() + "/b_known", std::ios::trunc) << "-----BEGIN DSA PRIVATE KEY-----\nbroken\n";
  ASSERT_TRUE(rig.Load(ProfileParts(CurrentUserName(), sshd.port(), "publickey").PublicKey("b_known")));
  EXPECT_TRUE(rig.Run()) << Dump(ui.Log());
  EXPECT_EQ(ui.Prompts().size(), 1u);
  rig.Finish();
}

TEST(UserAuthSshd, HostBasedLoginForTheTestAccount) {
  std::optional<TestAccount> account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root for the test account";
  SessionRig rig;
  rig.MakeKey("client_host", "rsa");
  // The client host as the method names it.
  IKwByteString clientHost("127.0.0.1");
  ReplaceWithReverseDnsName(clientHost);
  HostBasedLogin login(account->name, clientHost.GetString(), rig.PublicKeyLine("client_host"));
  ASSERT_TRUE(login.ok());
  SshdOptions o = KeySshd();
  o.config["HostbasedAuthentication"] = "yes";
  o.config["HostbasedAcceptedAlgorithms"] = "+ssh-rsa";
  o.config["HostbasedUsesNameFromPacketOnly"] = "yes";
  o.config["IgnoreRhosts"] = "no";
  SshdPeer sshd(o);
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  ASSERT_TRUE(rig.Load(ProfileParts(account->name, sshd.port(), "hostbased").HostBasedKey("client_host")));
  EXPECT_TRUE(rig.Run()) << Dump(rig.ui.Log()) << sshd.Log();
  EXPECT_TRUE(sshd.WaitForLog("Accepted hostbased for " + account->name)) << sshd.Log();
  rig.Finish();
}

TEST(UserAuthParamiko, RepeatedIdenticalStepIsAnsweredByTheUserAndOnlyTheAcceptedAnswersAreCached) {
  ParamikoAuthOptions o;
  o.methods = "keyboard-interactive";
  o.banner = "Authorized use only.\r\nAll access is logged.";
  o.steps = {{"", "Enter your credentials", {{"Password: ", false}}, {"s3cret"}},
             {"OTP", "", {{"Token: ", true}}, {"424242"}}};
  o.onWrong = "repeat";
  ParamikoAuthPeer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  UiRecorder ui;
  {
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts("qvn", server.port(), "keyboard-interactive")));
    ui.Answer("wrong");
    ui.Answer("s3cret");
    ui.Answer("424242");
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << server.Log();
    EXPECT_TRUE(server.WaitForLog("auth granted (qvn)"));
    Strings prompts = ui.Prompts();
    ASSERT_EQ(prompts.size(), 3u) << Dump(prompts);
    EXPECT_EQ(prompts[0],
              "> Password: \r\n\r\n(Step 1 of 1)\r\n[*] Enter your credentials\r\n\r\n"
              "Keyboard-Interactive User Auth.\r\nfor qvn@127.0.0.1");
    EXPECT_EQ(prompts[1], prompts[0]) << "the step was asked again";
    EXPECT_EQ(prompts[2], "> Token: \r\n\r\n(Step 1 of 1)\r\nKeyboard-Interactive User Auth.\r\nfor OTP@127.0.0.1");
    EXPECT_EQ(ui.Masked(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(ui.Banners(), Strings{"Authorized use only.\r\nAll access is logged."});
    int stored = 0;
    for (const std::string& t : ui.AgentTraffic()) stored += t.rfind("701 ssh-kbdint", 0) == 0;
    EXPECT_EQ(stored, 2) << "one response per step, the wrong one never";
    rig.Finish();
  }
  {
    // The next session to the same server key: both steps are replayed.
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts("qvn", server.port(), "keyboard-interactive")));
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << server.Log();
    EXPECT_EQ(ui.Prompts().size(), 3u);
    rig.Finish();
  }
  EXPECT_EQ(server.Log().find("answers [\"wrong\"]"), server.Log().rfind("answers [\"wrong\"]"))
      << "the wrong answer went out once only";
}

TEST(UserAuthParamiko, PasswordChangeWithARefusedNewPassword) {
  ParamikoAuthOptions o;
  o.methods = "password";
  o.expired = "old-pass";
  o.changePrompt = "Your password has expired. New password:";
  o.weak = {"123"};
  ParamikoAuthPeer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  UiRecorder ui;
  {
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts("qvn", server.port(), "password").Password("old-pass")));
    ui.Answer("123");
    ui.Answer("N3w-pass!");
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << server.Log();
    EXPECT_TRUE(server.WaitForLog("change old=old-pass new=123"));
    EXPECT_TRUE(server.WaitForLog("change old=old-pass new=N3w-pass!"));
    EXPECT_EQ(ui.Prompts(),
              (Strings{"Your password has expired. New password:", "Too simple. Enter another new password:"}));
    rig.Finish();
  }
  {
    // The Login Agent keeps the new password, which now logs in directly.
    SessionRig rig(&ui);
    ASSERT_TRUE(rig.Load(ProfileParts("qvn", server.port(), "password")));
    EXPECT_TRUE(rig.Run()) << Dump(ui.Log()) << server.Log();
    EXPECT_EQ(ui.Prompts().size(), 2u);
    EXPECT_TRUE(server.WaitForLog("password ok"));
    rig.Finish();
  }
}
