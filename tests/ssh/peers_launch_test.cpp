// The peer launchers that every engine test relies on: each starts, serves
// on its port and stops.

#include <gtest/gtest.h>

#include <map>

#include "peers/proxy_peers.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "platform/socket_io.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// Starts each helper that plays the far end of a connection and checks it by a real connection,
// its log or its output. Launchers report failure through an error text, which the assertions
// print. Logins need root, so those parts are skipped for other users. ReadLine takes single bytes
// so that nothing behind the LF is consumed; it drops the LF, keeps a CR, and returns what it has
// when a read fails or one byte takes over ten seconds.
std::string ReadLine(SharedSocket& s) {
  std::string line;
  char c;
  while (ReceiveExactly(s, &c, 1, Deadline::AfterMs(10000)).ok() && c != '\n') line += c;
  return line;
}

}  // namespace

TEST(Peers, SshdSendsItsIdentificationAndSshSocksLogsIntoIt) {
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["MaxAuthTries"] = "6";
  SshdPeer sshd(options);
  std::string key = sshd.AddAuthorizedKey("ed25519");
  ASSERT_FALSE(key.empty());
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EXPECT_NE(ReadWholeFile(sshd.ConfigFile()).find("MaxAuthTries 6"), std::string::npos);
  auto s = ConnectLocal(sshd.port());
  ASSERT_TRUE(s);
  // rfind with position 0 can match only at the start, so this tests the prefix and ignores the
  // version and the CR behind it.
  EXPECT_EQ(ReadLine(*s).rfind("SSH-2.0-OpenSSH_", 0), 0u);

  if (!IsRoot()) GTEST_SKIP() << "ssh -D logs in as root";
  SshSocksPeer socks;
  ASSERT_TRUE(socks.Start(sshd, key, "root", &error)) << error << sshd.Log();
  EXPECT_TRUE(sshd.WaitForLog("Accepted publickey for root"));
}

TEST(Peers, TestAccountIsStableAcrossCalls) {
  auto first = EnsureTestAccount();
  if (!IsRoot()) {
    // An empty result is how callers learn that there is no account and that they have to skip.
    EXPECT_FALSE(first);
    GTEST_SKIP() << "needs root";
  }
  ASSERT_TRUE(first);
  auto second = EnsureTestAccount();
  ASSERT_TRUE(second);
  EXPECT_EQ(first->name, second->name);
  EXPECT_EQ(first->password, second->password);
  EXPECT_GE(first->password.size(), 16u);
}

TEST(Peers, ProxyServersStart) {
  std::string error;
  TinyproxyPeer http;
  ASSERT_TRUE(http.Start(&error)) << error;
  // This shows only that the port accepts connections; no proxy request is sent.
  EXPECT_TRUE(ConnectLocal(http.port()));
  DantePeer socks;
  ASSERT_TRUE(socks.Start(&error)) << error;
  EXPECT_TRUE(ConnectLocal(socks.port()));
}

TEST(Peers, ScriptedServerRunsItsScriptPerConnection) {
  ScriptedServer server([](ScriptedConnection& c) {
    std::string hello = c.Read(5);
    // The reply goes out in two writes with a pause between them, so ReadLine has to wait for the
    // LF instead of taking the first part as the line.
    c.Write("got " + hello);
    c.Pause(20);
    c.Write("\n");
    c.HoldUntilStopped();
  });
  auto s = ConnectLocal(server.port());
  ASSERT_TRUE(s);
  SendAll(*s, "hello", 5);
  EXPECT_EQ(ReadLine(*s), "got hello");
  EXPECT_TRUE(server.WaitForConnections(1));
}

TEST(Peers, SshdAcceptsTheTestAccountByPasswordAndKeyboardInteractive) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "needs root";
  // paramiko as the client: "password" with UsePAM off (the default here),
  // "keyboard-interactive" through PAM when the config turns it on.
  struct Case {
    const char* method;
    std::map<std::string, std::string> config;
    // The log text spells out the account name, so it must match the one EnsureTestAccount gives.
    const char* accepted;
  } cases[] = {
      {"password", {}, "Accepted password for qvntest"},
      {"keyboard-interactive",
       {{"UsePAM", "yes"}, {"KbdInteractiveAuthentication", "yes"}, {"PasswordAuthentication", "no"}},
       "Accepted keyboard-interactive/pam for qvntest"},
  };
  for (const auto& c : cases) {
    SshdOptions options;
    options.config = c.config;
    SshdPeer sshd(options);
    std::string error;
    ASSERT_TRUE(sshd.Start(&error)) << error;
    TempDir dir;
    std::string script = dir.write("login.py", R"(
import sys, paramiko
port, user, password, method = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
t = paramiko.Transport(("127.0.0.1", port))
t.connect()
if method == "password":
    t.auth_password(user, password)
else:
    t.auth_interactive(user, lambda title, instr, prompts: [password for _ in prompts])
print("authenticated" if t.is_authenticated() else "refused")
t.close()
)");
    std::string out = dir.file("out.txt");
    // The order of the arguments must match sys.argv in the script: port, user, password, method.
    RunCommand({"/usr/bin/python3", script, std::to_string(sshd.port()), account->name,
                account->password, c.method},
               out);
    EXPECT_NE(ReadWholeFile(out).find("authenticated"), std::string::npos)
        << c.method << ReadWholeFile(out) << sshd.Log();
    EXPECT_TRUE(sshd.WaitForLog(c.accepted)) << c.method << sshd.Log();
  }
}
