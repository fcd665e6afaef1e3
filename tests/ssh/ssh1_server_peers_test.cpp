// The SSH1 test server (tests/peers/ssh1_server.py) against two real SSH1
// clients, plink -1 and OpenSSH's ssh1, before any engine test trusts it:
// each cipher, password and RSA-challenge logins (a puttygen key and the
// stored seed key, a challenge whose top byte is zero), zlib, data checked
// through a local forward and through one of the server's port openings;
// and faults that a real client must notice.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "peers/echo_server.h"
#include "peers/ssh1_peer.h"
#include "peers/tool_process.h"
#include "peers/tunnel_clients.h"
#include "support/free_port.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

enum class Client { kPlink, kSsh1 };
enum class Login { kPassword, kPuttygenKey, kSeedKey };

struct ClientCase {
  const char* name;
  Client client;
  const char* cipher;
  int cipherNumber;
  Login login;
  const char* challengeTop;
  bool compression;
  bool interleave;
};

std::string SeedKeyCopy(const TempDir& dir) {
  // OpenSSH refuses a key file that others may read.
  std::string path = dir.file("seed-rsa1");
  RunCommand("cp " + ShellQuote(QVN_SOURCE_DIR "/fuzz/corpus/ssh1_private_key_file/rsa1-plain") + " " +
             ShellQuote(path) + " && chmod 600 " + ShellQuote(path));
  return WriteSsh1PublicKey(path).empty() ? std::string() : path;
}

void Echo(int port, size_t size, uint32_t seed) {
  auto s = ConnectLocal(port);
  ASSERT_TRUE(s) << "nothing listens on " << port;
  std::string why;
  EXPECT_TRUE(EchoTransfer(*s, size, seed, &why)) << why;
}

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

class Ssh1ServerAgainstClients : public ::testing::TestWithParam<ClientCase> {};

}  // namespace

TEST_P(Ssh1ServerAgainstClients, LogsInAndCarriesDataBothWays) {
  const ClientCase& c = GetParam();
  TempDir dir;
  std::string key;
  if (c.login == Login::kPuttygenKey) key = MakeSsh1UserKey(dir, "user-rsa1");
  if (c.login == Login::kSeedKey) key = SeedKeyCopy(dir);
  if (c.login != Login::kPassword) {
    ASSERT_FALSE(key.empty());
  }

  Ssh1ServerOptions opt;
  opt.cipherMask = {c.cipherNumber};
  opt.challengeTop = c.challengeTop;
  opt.interleave = c.interleave;
  if (!key.empty()) opt.authorizedKeys = {key + ".pub"};
  Ssh1ServerPeer server(opt);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EchoServer echo;

  Ssh1ClientRun run;
  run.cipher = c.cipher;
  run.password = key.empty() ? opt.passwords[0] : "";
  run.keyFile = key;
  run.compression = c.compression;
  run.localPort = FreeTcpPort();
  run.remotePort = FreeTcpPort();
  run.destinationPort = echo.port();
  ToolProcess client;
  ASSERT_TRUE(c.client == Client::kPlink ? StartPlink(client, dir, server, run)
                                         : StartOpenSshSsh1(client, dir, server, run));
  ASSERT_TRUE(server.WaitForLog("SHELL", 30000)) << server.Log() << client.Stderr();
  ASSERT_TRUE(WaitUntilListening(run.localPort, 10000)) << client.Stderr();

  Echo(run.localPort, 300000, 1);
  Echo(run.remotePort, 200000, 2);

  const std::string log = server.Log();
  EXPECT_NE(log.find(std::string("CIPHER ") + c.cipher + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find(key.empty() ? "AUTH password ok" : "AUTH rsa-response ok"), std::string::npos) << log;
  if (std::string(c.challengeTop) == "zero") {
    EXPECT_NE(log.find("AUTH rsa challenge zero-top"), std::string::npos);
  }
  EXPECT_EQ(log.find("COMPRESSION 6 accepted") != std::string::npos, c.compression) << log;
  EXPECT_NE(log.find("FORWARD_REQUEST " + std::to_string(run.remotePort) + " 127.0.0.1 " +
                     std::to_string(echo.port()) + " accepted"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("OPEN 127.0.0.1 " + std::to_string(echo.port()) + " ok"), std::string::npos) << log;
  EXPECT_NE(log.find("OPENED 127.0.0.1 " + std::to_string(echo.port())), std::string::npos) << log;
  EXPECT_EQ(log.find("BAD_PACKET"), std::string::npos) << log;
  client.Signal(SIGTERM);
  client.WaitForExit(10000);
}

// OpenSSH's ssh1 crashes on its own Blowfish with OpenSSL 3 (it wraps a
// provider cipher it cannot reach into), so Blowfish is proved with plink.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ssh1ServerAgainstClients,
    ::testing::Values(
        ClientCase{"plink_3des_password_zlib", Client::kPlink, "3des", 3, Login::kPassword, "random", true, false},
        ClientCase{"plink_blowfish_key", Client::kPlink, "blowfish", 6, Login::kPuttygenKey, "nonzero", false,
                   true},
        ClientCase{"plink_des_key_zero_top_zlib", Client::kPlink, "des", 2, Login::kPuttygenKey, "zero", true,
                   false},
        ClientCase{"plink_blowfish_password_zlib", Client::kPlink, "blowfish", 6, Login::kPassword, "random", true,
                   false},
        ClientCase{"plink_3des_seed_key", Client::kPlink, "3des", 3, Login::kSeedKey, "zero", false, false},
        ClientCase{"ssh1_3des_password_zlib", Client::kSsh1, "3des", 3, Login::kPassword, "random", true, false},
        ClientCase{"ssh1_des_key_zero_top", Client::kSsh1, "des", 2, Login::kPuttygenKey, "zero", false, false},
        ClientCase{"ssh1_3des_seed_key_zlib", Client::kSsh1, "3des", 3, Login::kSeedKey, "nonzero", true, true}),
    [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

// The misbehaviour switches produce what they claim: a real client gives up
// on each, with its own reason.
TEST(Ssh1ServerFaults, PlinkNoticesEachFault) {
  struct Case {
    const char* kind;
    const char* stage;
    std::vector<int> cipherMask;
    const char* plinkSays;
  } cases[] = {
      {"crc", "key", {3}, "Incorrect CRC received"},
      {"long_length", "key", {3}, "Out-of-range packet length"},
      {"short_length", "user", {3}, "Out-of-range packet length"},
      {"cut", "user", {3}, "unexpectedly closed"},
      // plink runs the published detector: the packet has its pattern.
      {"insertion", "user", {3}, "Network attack (CRC compensation) detected"},
      {"", "", {}, "not supporting 3DES"},  // no cipher offered at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    Ssh1ServerOptions opt;
    opt.faultKind = c.kind;
    opt.faultStage = c.stage;
    opt.cipherMask = c.cipherMask;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Ssh1ClientRun run;
    run.cipher = "3des";
    run.password = opt.passwords[0];
    ToolProcess plink;
    ASSERT_TRUE(StartPlink(plink, dir, server, run));
    const int status = plink.WaitForExit(30000);
    EXPECT_GT(status, 0) << plink.Stderr();
    EXPECT_NE(plink.Stderr().find(c.plinkSays), std::string::npos) << plink.Stderr();
    EXPECT_EQ(server.Log().find("SHELL"), std::string::npos) << server.Log();
  }
}
