// Faults against real gateways, with the session's own thread: the gateway
// killed or frozen in the middle of transfers, channels ended by the gateway,
// the destination or the local client, refused channels, and re-key storms.
// Each fault must end only what it hits: its channel is freed, the other
// channels and the listeners go on, or the whole session ends cleanly with
// every thread it started.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/paramiko_forward_peer.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "peers/tunnel_targets.h"
#include "platform/socket_io.h"
#include "support/free_port.h"
#include "support/process_status.h"

using namespace qvn;
using namespace qvn::test;

namespace {

int Threads() {
  auto st = ReadProcessStatus();
  return st ? st->threads : -1;
}

// True once this process runs no more threads than `count`.
bool WaitForThreads(int count, int timeoutMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Threads() > count) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// sshd with the legacy algorithms that lets the test account in by password.
SshdOptions PasswordSshd() {
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["PasswordAuthentication"] = "yes";
  return options;
}

}  // namespace

// The gateway dies (SIGKILL of the processes serving the connection) while
// transfers run both ways: the session ends on its own; frozen (SIGSTOP)
// with the gateway's buffers full, Stop still ends it. Either way the log
// closes with "Session closed.", the listeners are gone, every client is
// told as the session ends (its reads end, its writes fail) and every
// thread the session started has ended.
TEST(FaultPeers, GatewayKilledOrFrozenInTheMiddleOfTransfers) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the test account needs root";
  struct Case {
    const char* what;
    int signal;
  } cases[] = {{"killed", SIGKILL}, {"frozen", SIGSTOP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EchoServer echo;
    SshdPeer sshd(PasswordSshd());
    std::string error;
    ASSERT_TRUE(sshd.Start(&error)) << error;
    const int threadsBefore = Threads();
    std::vector<std::unique_ptr<EndlessEcho>> transfers;
    {
      ForwardSession fs(sshd.port(), account->name, account->password);
      fs.AddStatic(echo.port());
      fs.AddDynamic();
      ASSERT_TRUE(fs.Start()) << fs.Log() << sshd.Log();
      const int staticPort = fs.Port(0), dynamicPort = fs.Port(1);
      for (int i = 0; i < 6; ++i) {
        auto s = ConnectLocal(i % 2 ? staticPort : dynamicPort);
        ASSERT_TRUE(s);
        if (i % 2 == 0) {
          ASSERT_EQ(Socks5Connect(*s, echo.port()), 0);
        }
        transfers.push_back(std::make_unique<EndlessEcho>(std::move(s)));
      }
      for (auto& t : transfers) ASSERT_TRUE(t->WaitForEchoed(1 << 20)) << fs.Log();

      ASSERT_GE(sshd.SignalConnections(c.signal), 1);
      if (c.signal == SIGSTOP) {
        // The session cannot tell a frozen gateway from a slow one; it waits
        // until the user stops it, and the stop must not hang on senders
        // blocked in the full socket.
        for (auto& t : transfers) {
          const uint64_t before = t->echoed();
          EXPECT_FALSE(t->WaitForEchoed(before + (8 << 20), 300));
        }
        EXPECT_TRUE(fs.Stop(20000)) << fs.Log();
      } else {
        EXPECT_TRUE(fs.events.WaitForEnd(20000)) << fs.Log();
      }
      std::vector<std::string> lines = fs.events.Lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), "Session closed.") << fs.Log();
      EXPECT_TRUE(fs.events.HasLine("SSH2 session started."));
      EXPECT_FALSE(fs.events.HasLine("SSH2 session denied.")) << fs.Log();
      EXPECT_FALSE(fs.session->IsConnected());
      // The listeners are gone: nothing accepts on their ports any more.
      EXPECT_FALSE(ConnectLocal(staticPort));
      EXPECT_FALSE(ConnectLocal(dynamicPort));
      // Told once the session has ended, while the session object still
      // exists: its connections do not wait for it to be deleted.
      for (auto& t : transfers) {
        EXPECT_TRUE(t->WaitForEnd()) << "a client was never told";
        EXPECT_TRUE(t->intact());
      }
    }
    transfers.clear();
    // The frozen gateway's connections to the echo server hold its threads.
    sshd.SignalConnections(SIGKILL);
    EXPECT_TRUE(WaitForThreads(threadsBefore)) << Threads() << " threads, " << threadsBefore << " before";
  }
}

// Data the gateway sent before its CHANNEL_CLOSE belongs to the client: a
// client that asked, half-closed and reads slowly still gets every byte of
// a reply that the destination sent and closed long before.
TEST(FaultPeers, DataBeforeTheGatewaysCloseReachesASlowClient) {
  const std::string reply = PatternBytes(12 << 20, 5);
  ScriptedServer destination([&](ScriptedConnection& c) {
    c.Read(4);
    c.Write(reply);
  });
  auto account = EnsureTestAccount();
  ParamikoForwardPeer paramiko;
  std::string error;
  ASSERT_TRUE(paramiko.Start(&error)) << error;
  SshdPeer sshd(PasswordSshd());
  if (account) {
    ASSERT_TRUE(sshd.Start(&error)) << error;
  }
  struct Gateway {
    const char* name;
    int port;
    std::string user, password;
  };
  std::vector<Gateway> gateways = {{"paramiko", paramiko.port(), "qvn", paramiko.options().password}};
  if (account) gateways.push_back({"sshd", sshd.port(), account->name, account->password});
  for (const Gateway& g : gateways) {
    SCOPED_TRACE(g.name);
    ForwardSession fs(g.port, g.user, g.password);
    fs.AddStatic(destination.port());
    ASSERT_TRUE(fs.Start()) << fs.Log();
    auto s = ConnectLocal(fs.Port(0), 4096);
    ASSERT_TRUE(s);
    ASSERT_TRUE(SendBytes(*s, "GET!"));
    ::shutdown(s->fd(), SHUT_WR);
    std::string got;
    char buffer[16384];
    for (;;) {
      IoResult r = ReceiveSome(*s, buffer, sizeof(buffer), Deadline::AfterMs(30000));
      if (!r.ok() || r.bytes == 0) break;
      got.append(buffer, r.bytes);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_EQ(got.size(), reply.size());
    EXPECT_EQ(Sha256Hex(got), Sha256Hex(reply));
    EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.ChannelCount();
    EXPECT_TRUE(fs.Stop()) << fs.Log();
  }
}

namespace {

// Sends until a send fails (the tunnel reset or closed the connection);
// true when that happened within the time.
bool WritesFail(SharedSocket& s, int timeoutMs = 20000) {
  const std::string block = PatternBytes(65536, 9);
  Deadline deadline = Deadline::AfterMs(timeoutMs);
  while (!deadline.Expired()) {
    IoResult r = SendAll(s, block.data(), block.size(), Deadline::AfterMs(200));
    if (r.status == IoStatus::kError || r.status == IoStatus::kClosed) return true;
  }
  return false;
}

// Closes with a zero linger time: the tunnel gets RST, not an orderly end.
void ResetConnection(std::shared_ptr<SharedSocket>& s) {
  linger abort{1, 0};
  ::setsockopt(s->fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  s.reset();
}

}  // namespace

// One channel after another is ended by a fault while two others carry
// data: the destination closes or resets in the middle of a client's upload
// (the client, which only writes, must learn it), the local client resets
// in the middle of an echo, sshd refuses the destination (PermitOpen) to a
// static and to a SOCKS client. Each fault frees exactly its channel; the
// steady connection keeps echoing after every one, the endless one stays
// intact, and every listener still serves new connections at the end.
TEST(FaultPeers, ChannelFaultsEndOnlyTheirOwnChannel) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the test account needs root";
  EchoServer echo;
  auto readThenEnd = [](bool reset) {
    return [reset](ScriptedConnection& c) {
      c.Read(256 * 1024, 20000);
      if (reset) {
        c.ResetAtEnd();
      } else {
        c.CloseAtEnd();
      }
    };
  };
  ScriptedServer closer(readThenEnd(false));
  ScriptedServer resetter(readThenEnd(true));
  RefusingPort refused;
  SshdOptions options = PasswordSshd();
  options.config["PermitOpen"] = "127.0.0.1:" + std::to_string(echo.port()) + " 127.0.0.1:" +
                                 std::to_string(closer.port()) + " 127.0.0.1:" + std::to_string(resetter.port());
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  ForwardSession fs(sshd.port(), account->name, account->password);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  fs.AddStatic(closer.port());
  fs.AddStatic(resetter.port());
  fs.AddStatic(refused.port());
  ASSERT_TRUE(fs.Start()) << fs.Log() << sshd.Log();
  const int echoPort = fs.Port(0), socksPort = fs.Port(1);

  auto steady = ConnectLocal(echoPort);
  ASSERT_TRUE(steady);
  auto endlessSocket = ConnectLocal(socksPort);
  ASSERT_TRUE(endlessSocket);
  ASSERT_EQ(Socks5Connect(*endlessSocket, echo.port()), 0);
  auto endless = std::make_unique<EndlessEcho>(std::move(endlessSocket));
  ASSERT_TRUE(endless->WaitForEchoed(1 << 20));
  uint32_t round = 0;
  auto steadyEchoes = [&] {
    const std::string data = PatternBytes(256 * 1024, ++round);
    std::thread writer([&] { SendBytes(*steady, data); });
    std::string back = ReadBytes(*steady, data.size(), 20000);
    writer.join();
    return back == data;
  };
  ASSERT_TRUE(steadyEchoes());
  ASSERT_TRUE(fs.WaitForChannelCount(2)) << fs.ChannelCount();

  struct Case {
    const char* what;
    std::function<void()> fault;
  } cases[] = {
      {"the destination closes while the client only writes",
       [&] {
         auto s = ConnectLocal(fs.Port(2));
         ASSERT_TRUE(s);
         EXPECT_TRUE(WritesFail(*s)) << "the client was never told";
         EXPECT_TRUE(closer.WaitForScriptsDone(1));
       }},
      {"the destination resets while the client only writes",
       [&] {
         auto s = ConnectLocal(fs.Port(3));
         ASSERT_TRUE(s);
         EXPECT_TRUE(WritesFail(*s)) << "the client was never told";
         EXPECT_TRUE(ReadsEnd(*s));
       }},
      {"the local client resets in the middle of an echo",
       [&] {
         auto s = ConnectLocal(echoPort);
         ASSERT_TRUE(s);
         const std::string data = PatternBytes(4 << 20, 3);
         std::thread writer([&] { SendBytes(*s, data); });
         EXPECT_EQ(ReadBytes(*s, 1 << 20, 20000), data.substr(0, 1 << 20));
         ::shutdown(s->fd(), SHUT_WR);  // ends the writer; the reset follows at once
         writer.join();
         ResetConnection(s);
       }},
      {"PermitOpen refuses a static mapping's destination",
       [&] {
         auto s = ConnectLocal(fs.Port(4));
         ASSERT_TRUE(s);
         EXPECT_TRUE(ReadsEnd(*s));
       }},
      {"PermitOpen refuses a SOCKS client's destination",
       [&] {
         auto s = ConnectLocal(socksPort);
         ASSERT_TRUE(s);
         EXPECT_EQ(Socks5Connect(*s, refused.port()), 1);
         EXPECT_TRUE(ReadsEnd(*s));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.fault();
    EXPECT_TRUE(fs.WaitForChannelCount(2)) << fs.ChannelCount() << " channels" << fs.DumpChannels();
    EXPECT_TRUE(steadyEchoes());
  }
  EXPECT_TRUE(sshd.WaitForLog("but the request was denied")) << sshd.Log();

  // Every listener still serves new connections.
  for (int mapping : {0, 1}) {
    auto s = ConnectLocal(fs.Port(mapping));
    ASSERT_TRUE(s);
    if (mapping == 1) {
      ASSERT_EQ(Socks5Connect(*s, echo.port()), 0);
    }
    std::string why;
    EXPECT_TRUE(EchoTransfer(*s, 3 << 20, 40 + mapping, &why)) << why;
  }
  const uint64_t carried = endless->echoed();
  EXPECT_TRUE(endless->WaitForEchoed(carried + (1 << 20)));
  EXPECT_TRUE(endless->Finish());
  EXPECT_TRUE(endless->intact());
  endless.reset();
  ::shutdown(steady->fd(), SHUT_WR);
  EXPECT_TRUE(ReadsEnd(*steady));
  EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.ChannelCount() << fs.DumpChannels();
  EXPECT_TRUE(fs.Stop()) << fs.Log();
}

// A paramiko gateway ends channels with a bare CHANNEL_CLOSE in the middle
// of the data (no EOF first): each such client is told at once, the
// session answers and frees the channel, and transfers through the same
// listeners to another destination run on intact.
TEST(FaultPeers, GatewayCutsChannelsInTheMiddleOfTheData) {
  EchoServer cutEcho, echo;
  ParamikoForwardOptions options;
  options.cutAfter[cutEcho.port()] = 300000;
  ParamikoForwardPeer gateway(options);
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  ForwardSession fs(gateway.port(), "qvn", gateway.options().password);
  fs.AddStatic(cutEcho.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << gateway.Log();
  auto parallelSocket = ConnectLocal(fs.Port(1));
  ASSERT_TRUE(parallelSocket);
  ASSERT_EQ(Socks5Connect(*parallelSocket, echo.port()), 0);
  EndlessEcho parallel(std::move(parallelSocket));
  ASSERT_TRUE(parallel.WaitForEchoed(1 << 20));

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::unique_ptr<EndlessEcho>> cut;
    for (int i = 0; i < 4; ++i) {
      auto s = ConnectLocal(i % 2 ? fs.Port(0) : fs.Port(1));
      ASSERT_TRUE(s);
      if (i % 2 == 0) {
        ASSERT_EQ(Socks5Connect(*s, cutEcho.port()), 0);
      }
      cut.push_back(std::make_unique<EndlessEcho>(std::move(s)));
    }
    for (auto& c : cut) {
      EXPECT_TRUE(c->WaitForEnd()) << "the client of a cut channel was never told";
      EXPECT_TRUE(c->intact());
    }
    EXPECT_TRUE(fs.WaitForChannelCount(1)) << fs.DumpChannels();
    const uint64_t carried = parallel.echoed();
    EXPECT_TRUE(parallel.WaitForEchoed(carried + (1 << 20)));
  }
  EXPECT_TRUE(gateway.WaitForLog("CUT " + std::to_string(cutEcho.port())));
  EXPECT_TRUE(parallel.Finish());
  EXPECT_TRUE(parallel.intact());
  EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.DumpChannels();
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  EXPECT_FALSE(fs.events.HasLine("SSH2 session denied."));
}

// sshd re-keys after every 16 KB while many transfers run both ways, each
// through its own channel, static and SOCKS: several hundred exchanges in
// the middle of the data, every byte checked.
TEST(FaultPeers, ReKeyStormDuringParallelTransfers) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the test account needs root";
  EchoServer echo;
  SshdOptions options = PasswordSshd();
  options.config["RekeyLimit"] = "16K";
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  ForwardSession fs(sshd.port(), account->name, account->password);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log() << sshd.Log();
  ManyEchoes(12, 2 << 20, [&](int i) -> std::shared_ptr<SharedSocket> {
    auto s = ConnectLocal(fs.Port(i % 2));
    if (s && i % 2 == 1 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  const std::string log = sshd.Log();
  size_t exchanges = 0;
  for (size_t at = 0; (at = log.find("SSH2_MSG_KEXINIT received", at)) != std::string::npos; ++at) ++exchanges;
  EXPECT_GE(exchanges, 50u) << "the transfers should have forced re-keys";
  EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.DumpChannels();
  EXPECT_TRUE(fs.Stop()) << fs.Log();
  RecordProperty("key_exchanges", int(exchanges));
}
