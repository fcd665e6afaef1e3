// SSH1 port forwarding through whole sessions (the session object in
// protocol mode 2, or 1 with an SSH1-only server) against the SSH1 test
// server: every cipher x compression x authentication method with checked
// data through a static and a SOCKS mapping, the SOCKS replies, listeners,
// remote forwards and the server's openings, keep-alive, a slow client, and
// a known-hosts folder shared with an SSH2 session.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/paramiko_forward_peer.h"
#include "peers/scripted_server.h"
#include "peers/ssh1_peer.h"
#include "peers/tunnel_clients.h"
#include "peers/tunnel_targets.h"
#include "platform/message_box_flags.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "ssh/ssh1/ssh1_channel.h"
#include "support/free_port.h"
#include "support/run_command.h"

using namespace qvn;
using namespace qvn::test;

namespace {

struct MatrixCase {
  const char* name;
  int cipher;
  uint8_t level;
  bool key;
};

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

class Ssh1ForwardMatrix : public ::testing::TestWithParam<MatrixCase> {};

void InstallKey(const ForwardSession& fs, const std::string& key, const std::string& name) {
  const std::string folder = fs.home() + "/Quorvane/ssh/keys/";
  RunCommand("mkdir -p " + ShellQuote(folder) + " && cp " + ShellQuote(key) + " " + ShellQuote(folder + name) +
             " && cp " + ShellQuote(key + ".pub") + " " + ShellQuote(folder + name + ".pub"));
}

// Reads whatever arrives within the time.
std::string ReadWithin(SharedSocket& s, int ms) {
  std::string got;
  char buffer[256];
  Deadline deadline = Deadline::AfterMs(ms);
  while (!deadline.Expired()) {
    IoResult r = ReceiveSome(s, buffer, sizeof(buffer), deadline);
    if (!r.ok() || r.bytes == 0) break;
    got.append(buffer, r.bytes);
  }
  return got;
}

}  // namespace

TEST_P(Ssh1ForwardMatrix, StaticAndSocksMappingsCarryCheckedData) {
  const MatrixCase& c = GetParam();
  TempDir keys;
  std::string key;
  if (c.key) {
    key = MakeSsh1UserKey(keys, "user-rsa1");
    ASSERT_FALSE(key.empty());
  }
  Ssh1ServerOptions opt;
  opt.cipherMask = {c.cipher};
  opt.authMask = {c.key ? 2 : 3};
  if (c.key) opt.authorizedKeys = {key + ".pub"};
  Ssh1ServerPeer server(opt);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EchoServer echo;
  ForwardSession fs(server.port(), "qvn", c.key ? "" : "ssh1-password", kProtocolSsh1Only);
  fs.session->settings.ssh1Prefs.compressionLevel = c.level;
  if (c.key) InstallKey(fs, key, "user-rsa1");
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << server.Log();
  ManyEchoes(6, 400000, [&](int i) -> std::shared_ptr<SharedSocket> {
    auto s = ConnectLocal(i % 2 ? fs.Port(0) : fs.Port(1));
    if (s && i % 2 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  EXPECT_TRUE(server.WaitForLog("DISCONNECT", 10000)) << server.Log();
  const std::string log = server.Log();
  const char* names[] = {nullptr, nullptr, "des", "3des", nullptr, nullptr, "blowfish"};
  EXPECT_NE(log.find(std::string("CIPHER ") + names[c.cipher] + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("COMPRESSION " + std::to_string(c.level) + " accepted") != std::string::npos, c.level != 0);
  EXPECT_NE(log.find(c.key ? "AUTH rsa-response ok" : "AUTH password ok"), std::string::npos) << log;
  EXPECT_EQ(log.find("BAD_PACKET"), std::string::npos) << log;
  EXPECT_TRUE(fs.events.HasLine("SSH1 session started.")) << fs.Log();
  EXPECT_EQ(fs.events.Lines().back(), "Session closed.");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ssh1ForwardMatrix,
    ::testing::Values(MatrixCase{"des_plain_password", 2, 0, false}, MatrixCase{"des_plain_key", 2, 0, true},
                      MatrixCase{"des_zlib_password", 2, 6, false}, MatrixCase{"des_zlib_key", 2, 6, true},
                      MatrixCase{"3des_plain_password", 3, 0, false}, MatrixCase{"3des_plain_key", 3, 0, true},
                      MatrixCase{"3des_zlib_password", 3, 6, false}, MatrixCase{"3des_zlib_key", 3, 6, true},
                      MatrixCase{"blowfish_plain_password", 6, 0, false},
                      MatrixCase{"blowfish_plain_key", 6, 0, true}, MatrixCase{"blowfish_zlib_password", 6, 9, false},
                      MatrixCase{"blowfish_zlib_key", 6, 1, true}),
    [](const ::testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

// SOCKS clients hear success only once the server confirmed the channel,
// ahead of anything the destination says, and a failure when it refused.
TEST(Ssh1Forward, SocksRepliesFollowTheServersAnswer) {
  // A destination that speaks first: its banner comes right behind the
  // confirmation.
  ScriptedServer banner([](ScriptedConnection& c) {
    c.Write("hello");
    c.Read(1);
  });
  struct Case {
    const char* why;
    int delayMs;
    bool refuse;
  } cases[] = {{"confirmed at once", 0, false}, {"confirmed late", 1500, false}, {"refused", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1ServerOptions opt;
    opt.openDelayMs = c.delayMs;
    opt.refuseOpen = c.refuse;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
    fs.AddDynamic();
    ASSERT_TRUE(fs.Start()) << fs.Log() << server.Log();
    for (int version : {4, 5}) {
      SCOPED_TRACE(version);
      auto s = ConnectLocal(fs.Port(0));
      ASSERT_TRUE(s);
      std::string request;
      if (version == 4) {
        request = std::string("\x04\x01", 2) + char(banner.port() >> 8) + char(banner.port() & 0xFF) +
                  std::string("\x7F\x00\x00\x01", 4) + std::string("me\0", 3);
      } else {
        request = std::string("\x05\x01\x00", 3) + std::string("\x05\x01\x00\x01\x7F\x00\x00\x01", 8) +
                  char(banner.port() >> 8) + char(banner.port() & 0xFF);
      }
      ASSERT_TRUE(SendBytes(*s, request));
      if (version == 5) {
        ASSERT_EQ(ReadBytes(*s, 2), std::string("\x05\x00", 2));
      }
      if (c.delayMs) {
        // Nothing before the server's answer.
        EXPECT_EQ(ReadWithin(*s, c.delayMs / 2), "");
      }
      const std::string success = version == 4 ? std::string("\x00\x5A\0\0\0\0\0\0", 8)
                                               : std::string("\x05\x00\x00\x01\0\0\0\0\0\0", 10);
      const std::string failure = version == 4 ? std::string("\x00\x5B\0\0\0\0\0\0", 8)
                                               : std::string("\x05\x01\x00\x01\0\0\0\0\0\0", 10);
      if (c.refuse) {
        EXPECT_EQ(ReadBytes(*s, failure.size()), failure);
        EXPECT_TRUE(ReadsEnd(*s));
      } else {
        EXPECT_EQ(ReadBytes(*s, success.size() + 5), success + "hello");
      }
    }
    EXPECT_TRUE(fs.Stop()) << fs.Log();
  }
}

// Listeners: a port of 0 gets the system's choice written back; a port
// taken by the first mapping gives the second the bind error, and the
// session goes on with the first.
TEST(Ssh1Forward, ListenerErrorsAreKeptPerMapping) {
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  EchoServer echo;
  const int taken = FreeTcpPort();
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.mappings().AddMapping("127.0.0.1", taken, echo.port(), false);
  fs.mappings().AddMapping("127.0.0.1", taken, echo.port(), false);
  fs.mappings().AddMapping("127.0.0.1", 0, echo.port(), false);
  fs.mappings().AddMapping("127.0.0.1", 0, 0, false);  // no destination port
  ASSERT_TRUE(fs.Start()) << fs.Log();
  IKwPortMapping* m = fs.mappings().first;
  EXPECT_EQ(m->lastError, 0);
  EXPECT_EQ(m->next->lastError, int32_t(WSAEADDRINUSE));
  EXPECT_EQ(m->next->next->lastError, 0);
  EXPECT_GT(m->next->next->localPort, 0);
  EXPECT_EQ(m->next->next->next->lastError, int32_t(WSAEINVAL));
  for (int port : {taken, m->next->next->localPort}) {
    auto s = ConnectLocal(port);
    ASSERT_TRUE(s);
    std::string why;
    EXPECT_TRUE(EchoTransfer(*s, 10000, 3, &why)) << why;
  }
  EXPECT_TRUE(fs.Stop());
}

// Remote mappings: asked for before the shell; refused ones and ones
// without a destination keep 10022. A connection the server opens reaches
// the destination only for a mapping with exactly its host and port.
TEST(Ssh1Forward, RemoteForwardsAndTheServersOpenings) {
  EchoServer echo;
  struct Case {
    const char* why;
    bool serverAccepts;
    const char* mappingHost;
    const char* portOpenHost;  // what the server names in its PORT_OPEN
    int32_t lastError;
    bool carries;
  } cases[] = {
      {"accepted and opened", true, "127.0.0.1", "", 0, true},
      {"opened naming the host in another case", true, "localhost", "LOCALHOST", 0, false},
      {"refused by the server", false, "127.0.0.1", "", int32_t(WSAEINVAL), false},
      {"a mapping without destination", true, nullptr, "", int32_t(WSAEINVAL), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Ssh1ServerOptions opt;
    opt.acceptPortForward = c.serverAccepts;
    opt.portOpenHost = c.portOpenHost;
    Ssh1ServerPeer server(opt);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
    const int serverPort = FreeTcpPort();
    fs.session->remoteMappings.AddMapping(c.mappingHost, serverPort, echo.port(), false);
    fs.AddStatic(echo.port());
    ASSERT_TRUE(fs.Start()) << fs.Log() << server.Log();
    EXPECT_EQ(fs.session->remoteMappings.first->lastError, c.lastError);
    if (c.lastError == 0) {
      auto s = ConnectLocal(serverPort);
      ASSERT_TRUE(s) << server.Log();
      if (c.carries) {
        std::string why;
        EXPECT_TRUE(EchoTransfer(*s, 300000, 4, &why)) << "why: " << why << "\n" << server.Log();
      } else {
        EXPECT_TRUE(ReadsEnd(*s));
        EXPECT_TRUE(server.WaitForLog(std::string("OPEN_FAILURE ") + c.portOpenHost, 10000)) << server.Log();
      }
    }
    // The local mapping works whatever happened to the remote one.
    auto local = ConnectLocal(fs.Port(0));
    ASSERT_TRUE(local);
    std::string why;
    EXPECT_TRUE(EchoTransfer(*local, 1000, 5, &why)) << why;
    EXPECT_TRUE(fs.Stop());
  }
}

// The keep-alive sends IGNORE after the idle time; forwarded traffic
// counts as activity.
TEST(Ssh1Forward, KeepAliveOnAnIdleSession) {
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.session->keepAliveSeconds = 1;
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log();
  Deadline deadline = Deadline::AfterMs(15000);
  while (server.LogLines("IGNORE").size() < 2 && !deadline.Expired())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(server.LogLines("IGNORE").size(), 2u) << server.Log();
  EXPECT_TRUE(fs.Stop());
}

// SSH1 has no window: a client that reads slowly makes the session pause
// its reads of the gateway once its queue passes the bound; no byte is
// lost, and the queue stays within the bound and one packet.
TEST(Ssh1Forward, ASlowClientLosesNothingAndHoldsABoundedQueue) {
  const std::string reply = PatternBytes(12 << 20, 8);
  ScriptedServer destination([&](ScriptedConnection& c) {
    c.Read(4);
    c.Write(reply);
  });
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(destination.port());
  ASSERT_TRUE(fs.Start()) << fs.Log();
  auto s = ConnectLocal(fs.Port(0), 4096);
  ASSERT_TRUE(s);
  ASSERT_TRUE(SendBytes(*s, "GET!"));
  std::string got;
  char buffer[16384];
  for (;;) {
    IoResult r = ReceiveSome(*s, buffer, sizeof(buffer), Deadline::AfterMs(30000));
    if (!r.ok() || r.bytes == 0) break;
    got.append(buffer, r.bytes);
    if (got.size() < (4u << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(got.size(), reply.size());
  EXPECT_EQ(Sha256Hex(got), Sha256Hex(reply));
  uint32_t peak = 0;
  if (auto engine = fs.Ssh1Engine()) {
    for (const auto& c : engine->channels.Snapshot()) peak = std::max(peak, c->queuePeak.load());
  }
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  EXPECT_LE(peak, kSsh1ChannelQueueBound + 65536);
}

// Protocol mode 1 settles on what the server speaks, and one home folder
// serves both: the SSH2 gateway's key lands in "known_hosts2", the SSH1
// server's in "known_hosts"; neither file confuses the other check, and a
// second session of each asks nothing.
TEST(Ssh1Forward, ModeOneAndAKnownHostsFolderSharedWithSsh2) {
  TempDir home;
  ParamikoForwardPeer ssh2;
  Ssh1ServerPeer ssh1;
  std::string error;
  ASSERT_TRUE(ssh2.Start(&error)) << error;
  ASSERT_TRUE(ssh1.Start(&error)) << error;
  EchoServer echo;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    struct Gateway {
      int port;
      std::string password;
      const char* started;
    } gateways[] = {{ssh2.port(), ssh2.options().password, "SSH2 session started."},
                    {ssh1.port(), "ssh1-password", "SSH1 session started."}};
    for (const Gateway& g : gateways) {
      ForwardSession fs(g.port, "qvn", g.password, kProtocolSsh2OrSsh1, home.path());
      int boxes = 0;
      fs.events.onEvent = [&boxes](int32_t code, intptr_t data) {
        if (code == kEventMessageBox) {
          ++boxes;
          reinterpret_cast<IKwMessageBoxRequest*>(data)->result = IDYES;
        }
      };
      fs.AddStatic(echo.port());
      ASSERT_TRUE(fs.Start()) << fs.Log();
      EXPECT_TRUE(fs.events.HasLine(g.started)) << fs.Log();
      auto s = ConnectLocal(fs.Port(0));
      ASSERT_TRUE(s);
      std::string why;
      EXPECT_TRUE(EchoTransfer(*s, 5000, 6, &why)) << why;
      EXPECT_EQ(boxes, round == 0 ? 1 : 0) << fs.Log();
      EXPECT_TRUE(fs.Stop());
    }
  }
  const std::string token1 = "[127.0.0.1]:" + std::to_string(ssh1.port());
  EXPECT_EQ(ReadWholeFile(home.file("Quorvane/ssh/known_hosts")), ssh1.hostKey().KnownHostsLine(token1));
  const std::string known2 = ReadWholeFile(home.file("Quorvane/ssh/known_hosts2"));
  EXPECT_EQ(known2.rfind("[127.0.0.1]:" + std::to_string(ssh2.port()) + " ssh-", 0), 0u) << known2;
  EXPECT_EQ(std::count(known2.begin(), known2.end(), '\n'), 1);
}
