// Forwarding through real gateways: a paramiko gateway (preset ports, huge
// windows, tiny packets, refusals) with the session's own thread, local
// echo and HTTP servers behind the tunnel, and curl as SOCKS client.

#include <gtest/gtest.h>

#include "forward_rig.h"
#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/paramiko_forward_peer.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "peers/tunnel_targets.h"
#include "platform/socket_io.h"
#include "support/free_port.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

// Static and dynamic mappings side by side, many connections at once in
// both directions, then Stop ends the session within the waits.
TEST(ForwardPeers, ParamikoStaticAndDynamicMappingsCarryManyConnections) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  EchoServer echo;
  ForwardSession fs(gateway.port(), "qvn", gateway.options().password);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << gateway.Log();
  const int staticPort = fs.Port(0);
  const int dynamicPort = fs.Port(1);
  ManyEchoes(16, 300000, [&](int i) -> std::shared_ptr<SharedSocket> {
    auto s = ConnectLocal(i % 2 ? staticPort : dynamicPort);
    if (s && i % 2 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  EXPECT_TRUE(fs.events.HasLine("SSH2 session started."));
  EXPECT_TRUE(fs.events.HasLine("Session closed."));
}

// curl through a dynamic mapping in every SOCKS flavour, a file checked
// with SHA-256.
TEST(ForwardPeers, CurlThroughTheDynamicMapping) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  HttpFileServer http;
  const std::string file = PatternBytes(3 << 20, 42);
  http.AddFile("data.bin", file);
  ASSERT_TRUE(http.Start(&error)) << error;
  ForwardSession fs(gateway.port(), "qvn", gateway.options().password);
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << gateway.Log();
  TempDir out;
  const std::string proxy = "127.0.0.1:" + std::to_string(fs.Port(0));
  const std::string byAddress = "http://127.0.0.1:" + std::to_string(http.port()) + "/data.bin";
  const std::string byName = "http://localhost:" + std::to_string(http.port()) + "/data.bin";
  struct Case {
    const char* option;
    const std::string& url;
  } cases[] = {{"--socks4", byAddress}, {"--socks4a", byName}, {"--socks5", byAddress}, {"--socks5-hostname", byName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string target = out.file(std::string(c.option + 2) + ".bin");
    std::string output;
    int status = RunCommand("curl -sS --max-time 60 " + std::string(c.option) + " " + proxy + " -o " +
                                ShellQuote(target) + " " + ShellQuote(c.url),
                            &output, 90);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(Sha256Hex(ReadWholeFile(target)), Sha256Hex(file));
  }
  EXPECT_TRUE(fs.Stop());
}

// Windows of 2^31 and more, and maximum packets of 9 bytes and less, as a
// gateway may give them: data still flows, intact.
TEST(ForwardPeers, ParamikoHugeWindowsAndTinyPackets) {
  struct Case {
    uint64_t window;
    uint64_t maxPacket;
    size_t bytes;
  } cases[] = {{0xFFFFFFFFull, 0x8000, 4 << 20}, {0x80000000ull, 0x8000, 1 << 20}, {1 << 20, 9, 3000}, {1 << 20, 4, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window << "/" << c.maxPacket);
    ParamikoForwardOptions options;
    options.window = c.window;
    options.maxPacket = c.maxPacket;
    ParamikoForwardPeer gateway(options);
    std::string error;
    ASSERT_TRUE(gateway.Start(&error)) << error;
    EchoServer echo;
    ForwardSession fs(gateway.port(), "qvn", gateway.options().password);
    fs.AddStatic(echo.port());
    ASSERT_TRUE(fs.Start()) << fs.Log() << gateway.Log();
    auto s = ConnectLocal(fs.Port(0));
    ASSERT_TRUE(s);
    std::string why;
    EXPECT_TRUE(EchoTransfer(*s, c.bytes, 7, &why)) << why << fs.Log() << gateway.Log();
    EXPECT_TRUE(fs.Stop());
  }
}

// The gateway's preset ports become mappings that open the preset channel
// type; a refused destination fails its client.
TEST(ForwardPeers, ParamikoPresetPortsAndRefusals) {
  EchoServer echo;
  RefusingPort refused;
  const int presetPort = FreeTcpPort();
  ParamikoForwardOptions options;
  options.presets = {{uint32_t(presetPort), uint32_t(echo.port()), "127.0.0.1"}};
  options.refusePorts = {refused.port()};
  ParamikoForwardPeer gateway(options);
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  ForwardSession fs(gateway.port(), "qvn", gateway.options().password);
  fs.mappings().flags = IKwPortMappingList::kUseServerPresetPorts;
  fs.AddStatic(refused.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << gateway.Log();
  EXPECT_TRUE(gateway.WaitForLog("GLOBAL preset-direct-tcpip@varnel.com"));
  ASSERT_EQ(fs.Port(0), presetPort);
  ASSERT_EQ(fs.mappings().first->lastError, 0);
  auto s = ConnectLocal(presetPort);
  ASSERT_TRUE(s);
  std::string why;
  EXPECT_TRUE(EchoTransfer(*s, 200000, 3, &why)) << why;
  EXPECT_TRUE(gateway.WaitForLog("OPEN preset " + std::to_string(echo.port())));

  // Refused by the gateway: the static client is closed, the SOCKS client
  // hears a failure.
  auto plain = ConnectLocal(fs.Port(1));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(ReadsEnd(*plain));
  auto socks = ConnectLocal(fs.Port(2));
  ASSERT_TRUE(socks);
  EXPECT_EQ(Socks5Connect(*socks, refused.port()), 1);
  EXPECT_TRUE(ReadsEnd(*socks));
  EXPECT_TRUE(fs.Stop());
}

// OpenSSH's sshd as the gateway: the test account logs in by password;
// PermitOpen refuses every destination but the echo server; RekeyLimit
// forces re-keys in the middle of large transfers on many connections.
TEST(ForwardPeers, SshdRefusalsAndReKeysUnderLoad) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the test account needs root";
  EchoServer echo;
  RefusingPort other;
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["PasswordAuthentication"] = "yes";
  options.config["PermitOpen"] = "127.0.0.1:" + std::to_string(echo.port());
  options.config["RekeyLimit"] = "2M";
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  ForwardSession fs(sshd.port(), account->name, account->password);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  fs.AddStatic(other.port());
  ASSERT_TRUE(fs.Start()) << fs.Log() << sshd.Log();

  ManyEchoes(12, 2 << 20, [&](int i) -> std::shared_ptr<SharedSocket> {
    auto s = ConnectLocal(i % 3 ? fs.Port(0) : fs.Port(1));
    if (s && i % 3 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  const std::string log = sshd.Log();
  size_t exchanges = 0;
  for (size_t at = 0; (at = log.find("SSH2_MSG_KEXINIT received", at)) != std::string::npos; ++at) ++exchanges;
  EXPECT_GE(exchanges, 3u) << "the transfers should have forced re-keys";

  // Refused by PermitOpen: the static client is closed, SOCKS hears a failure.
  auto refused = ConnectLocal(fs.Port(2));
  ASSERT_TRUE(refused);
  EXPECT_TRUE(ReadsEnd(*refused));
  auto socks = ConnectLocal(fs.Port(1));
  ASSERT_TRUE(socks);
  EXPECT_EQ(Socks5Connect(*socks, other.port()), 1);

  // A connection still open when the session stops is closed with it.
  auto open = ConnectLocal(fs.Port(0));
  ASSERT_TRUE(SendBytes(*open, "x"));
  EXPECT_EQ(ReadBytes(*open, 1), "x");
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  EXPECT_TRUE(ReadsEnd(*open));
  EXPECT_TRUE(fs.events.HasLine("'password' user auth. method succeeded!")) << fs.Log();
}
