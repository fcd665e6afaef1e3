// The peer launchers that every engine test relies on: each starts, serves
// on its port and stops.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "peers/proxy_peers.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "platform/socket_io.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::shared_ptr<SharedSocket> ConnectTo(int port) {
  auto s = SharedSocket::CreateTcp();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (ConnectSocket(*s, a, Deadline::AfterMs(10000)) != IoStatus::kOk) return nullptr;
  return s;
}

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
  auto s = ConnectTo(sshd.port());
  ASSERT_TRUE(s);
  EXPECT_EQ(ReadLine(*s).rfind("SSH-2.0-OpenSSH_", 0), 0u);

  if (!IsRoot()) GTEST_SKIP() << "ssh -D logs in as root";
  SshSocksPeer socks;
  ASSERT_TRUE(socks.Start(sshd, key, "root", &error)) << error << sshd.Log();
  EXPECT_TRUE(sshd.WaitForLog("Accepted publickey for root"));
}

TEST(Peers, TestAccountIsStableAcrossCalls) {
  auto first = EnsureTestAccount();
  if (!IsRoot()) {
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
  EXPECT_TRUE(ConnectTo(http.port()));
  DantePeer socks;
  ASSERT_TRUE(socks.Start(&error)) << error;
  EXPECT_TRUE(ConnectTo(socks.port()));
}

TEST(Peers, ScriptedServerRunsItsScriptPerConnection) {
  ScriptedServer server([](ScriptedConnection& c) {
    std::string hello = c.Read(5);
    c.Write("got " + hello);
    c.Pause(20);
    c.Write("\n");
    c.HoldUntilStopped();
  });
  auto s = ConnectTo(server.port());
  ASSERT_TRUE(s);
  SendAll(*s, "hello", 5);
  EXPECT_EQ(ReadLine(*s), "got hello");
  EXPECT_TRUE(server.WaitForConnections(1));
}
