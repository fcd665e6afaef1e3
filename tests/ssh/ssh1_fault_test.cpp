// Faults of whole SSH1 sessions against the SSH1 test server, as the SSH2
// engine's reliability tests have them: the server killed in the middle of
// transfers, a channel cut by the server, a local client resetting, many
// connections at once checked byte by byte, the close of a channel from
// either side, and Stop while a slow client holds the session's reads.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "forward_session.h"
#include "peers/echo_server.h"
#include "peers/scripted_server.h"
#include "peers/ssh1_peer.h"
#include "peers/tunnel_clients.h"
#include "platform/socket_io.h"
#include "support/process_status.h"

using namespace qvn;
using namespace qvn::test;

namespace {

size_t CountLines(const Ssh1ServerPeer& server, const std::string& prefix) { return server.LogLines(prefix).size(); }

// One line per channel of the engine, for failure messages.
std::string ChannelStates(const ForwardSession& fs) {
  std::string out;
  if (auto engine = fs.Ssh1Engine()) {
    for (const auto& c : engine->channels.Snapshot())
      out += "ch " + std::to_string(c->localId) + " st " + std::to_string(c->State()) + " peer " +
             std::to_string(c->PeerState()) + " q " + std::to_string(c->QueuedBytes()) + " ended " +
             std::to_string(c->Ended()) + " failed " + std::to_string(c->LocalWriteFailed()) + "\n";
  }
  return out;
}

}  // namespace

// The server dies while transfers run both ways: the session ends on its
// own with "Session closed.", the listeners are gone, every client is told
// and every thread the session started has ended.
TEST(Ssh1Faults, ServerKilledInTheMiddleOfTransfers) {
  EchoServer echo;
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const int threadsBefore = ThreadCount();
  std::vector<std::unique_ptr<EndlessEcho>> transfers;
  {
    ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
    fs.AddStatic(echo.port());
    fs.AddDynamic();
    ASSERT_TRUE(fs.Start()) << fs.Log() << server.Log();
    const int staticPort = fs.Port(0), dynamicPort = fs.Port(1);
    for (int i = 0; i < 4; ++i) {
      auto s = ConnectLocal(i % 2 ? staticPort : dynamicPort);
      ASSERT_TRUE(s);
      if (i % 2 == 0) {
        ASSERT_EQ(Socks5Connect(*s, echo.port()), 0);
      }
      transfers.push_back(std::make_unique<EndlessEcho>(std::move(s)));
    }
    for (auto& t : transfers) ASSERT_TRUE(t->WaitForEchoed(256 << 10)) << fs.Log();
    ::kill(server.pid(), SIGKILL);
    EXPECT_TRUE(fs.events.WaitForEnd(20000)) << fs.Log();
    std::vector<std::string> lines = fs.events.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Session closed.") << fs.Log();
    EXPECT_TRUE(fs.events.HasLine("SSH1 session started."));
    EXPECT_FALSE(fs.session->IsConnected());
    EXPECT_FALSE(ConnectLocal(staticPort));
    EXPECT_FALSE(ConnectLocal(dynamicPort));
    for (auto& t : transfers) {
      EXPECT_TRUE(t->WaitForEnd()) << "a client was never told";
      EXPECT_TRUE(t->intact());
    }
  }
  transfers.clear();
  EXPECT_TRUE(WaitForThreadCount(threadsBefore)) << ThreadCount() << " threads, " << threadsBefore << " before";
}

// One channel is cut by the server, another is reset by its local client:
// each ends only itself; the other transfer goes on intact, and new
// connections still work.
TEST(Ssh1Faults, ChannelCutByTheServerOrResetByItsClient) {
  EchoServer echo, cutEcho;
  Ssh1ServerOptions opt;
  opt.closeAfterPort = cutEcho.port();
  opt.closeAfterBytes = 1 << 20;
  Ssh1ServerPeer server(opt);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(echo.port());
  fs.AddStatic(cutEcho.port());
  ASSERT_TRUE(fs.Start()) << fs.Log();

  EndlessEcho survivor(ConnectLocal(fs.Port(0)));
  ASSERT_TRUE(survivor.WaitForEchoed(64 << 10));

  // Cut by the server after 1 MiB: the client's reads end with what came
  // before the cut; the server's CLOSE ends only its own direction, so the
  // channel goes once the client ends too.
  auto cut = ConnectLocal(fs.Port(1));
  ASSERT_TRUE(cut);
  const std::string sent = PatternBytes(3 << 20, 11);
  std::thread writer([&] { SendAll(*cut, sent.data(), sent.size(), Deadline::AfterMs(30000)); });
  std::string echoed;
  char buffer[65536];
  for (;;) {
    IoResult r = ReceiveSome(*cut, buffer, sizeof(buffer), Deadline::AfterMs(20000));
    if (!r.ok() || r.bytes == 0) break;
    echoed.append(buffer, r.bytes);
  }
  writer.join();
  EXPECT_TRUE(server.WaitForLog("CUT", 10000));
  EXPECT_GT(echoed.size(), 0u);
  EXPECT_EQ(echoed, sent.substr(0, echoed.size()));
  ::shutdown(cut->fd(), SHUT_WR);

  // Reset by its client: the server hears CLOSE for it.
  const size_t closesBefore = CountLines(server, "CLOSE 127.0.0.1 " + std::to_string(echo.port()));
  auto resetting = ConnectLocal(fs.Port(0));
  ASSERT_TRUE(resetting);
  ASSERT_TRUE(SendBytes(*resetting, PatternBytes(100000, 3)));
  ReadBytes(*resetting, 1000);
  linger abort{1, 0};
  ::setsockopt(resetting->fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
  resetting.reset();
  Deadline deadline = Deadline::AfterMs(10000);
  while (CountLines(server, "CLOSE 127.0.0.1 " + std::to_string(echo.port())) == closesBefore && !deadline.Expired())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GT(CountLines(server, "CLOSE 127.0.0.1 " + std::to_string(echo.port())), closesBefore) << server.Log();

  const uint64_t before = survivor.echoed();
  EXPECT_TRUE(survivor.WaitForEchoed(before + (1 << 20)));
  EXPECT_TRUE(survivor.Finish()) << server.Log() << ChannelStates(fs);
  EXPECT_TRUE(survivor.intact());
  auto again = ConnectLocal(fs.Port(0));
  ASSERT_TRUE(again);
  std::string why;
  EXPECT_TRUE(EchoTransfer(*again, 200000, 7, &why)) << why;
  EXPECT_TRUE(fs.WaitForChannelCount(0)) << ChannelStates(fs);
  EXPECT_TRUE(fs.Stop()) << fs.Log();
}

// 200 connections at once, static and SOCKS, every byte checked.
TEST(Ssh1Faults, TwoHundredConnectionsAtOnce) {
  EchoServer echo;
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(echo.port());
  fs.AddDynamic();
  ASSERT_TRUE(fs.Start()) << fs.Log();
  ManyEchoes(200, 20000, [&](int i) -> std::shared_ptr<SharedSocket> {
    auto s = ConnectLocal(i % 2 ? fs.Port(0) : fs.Port(1));
    if (s && i % 2 == 0 && Socks5Connect(*s, echo.port()) != 0) return nullptr;
    return s;
  });
  EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.ChannelCount();
  EXPECT_TRUE(fs.Stop()) << fs.Log();
}

// Each side's CLOSE is confirmed by the other, once, whichever side closes
// first, and the channel's number is released.
TEST(Ssh1Faults, ChannelsCloseFromEitherSide) {
  // The destination answers and closes at once (the server's CLOSE comes
  // first), or waits for the client's end (ours comes first).
  ScriptedServer answersAndCloses([](ScriptedConnection& c) {
    c.Read(5);
    c.Write("world");
  });
  ScriptedServer waitsForTheEnd([](ScriptedConnection& c) {
    c.Read(5);
    c.Write("world");
    c.WaitForPeerClose(10000);
  });
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(answersAndCloses.port());
  fs.AddStatic(waitsForTheEnd.port());
  ASSERT_TRUE(fs.Start()) << fs.Log();
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n == 0 ? "the server closes first" : "we close first");
    const int destination = n == 0 ? answersAndCloses.port() : waitsForTheEnd.port();
    auto s = ConnectLocal(fs.Port(n));
    ASSERT_TRUE(s);
    ASSERT_TRUE(SendBytes(*s, "hello"));
    EXPECT_EQ(ReadBytes(*s, 5), "world");
    if (n == 0) {
      // The client's end is still open for writing after the server's end.
      EXPECT_TRUE(ReadsEnd(*s));
      EXPECT_TRUE(SendBytes(*s, "late"));
    }
    ::shutdown(s->fd(), SHUT_WR);
    EXPECT_TRUE(ReadsEnd(*s));
    const std::string tail = "127.0.0.1 " + std::to_string(destination);
    Deadline deadline = Deadline::AfterMs(10000);
    while ((CountLines(server, "CLOSE " + tail) < 1 || CountLines(server, "CONFIRMED " + tail) < 1) &&
           !deadline.Expired())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(CountLines(server, "CLOSE " + tail), 1u) << server.Log();
    EXPECT_EQ(CountLines(server, "CONFIRMED " + tail), 1u) << server.Log();
    EXPECT_TRUE(fs.WaitForChannelCount(0)) << fs.ChannelCount();
  }
  EXPECT_TRUE(fs.Stop()) << fs.Log();
}

// A client that stops reading holds the session's reads of the gateway
// (SSH1 has no window); Stop still ends the session within its waits.
TEST(Ssh1Faults, StopWhileAStalledClientHoldsTheSession) {
  const std::string flood = PatternBytes(8 << 20, 4);
  ScriptedServer destination([&](ScriptedConnection& c) {
    c.Read(1);
    c.Write(flood);
  });
  Ssh1ServerPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  ForwardSession fs(server.port(), "qvn", "ssh1-password", kProtocolSsh1Only);
  fs.AddStatic(destination.port());
  ASSERT_TRUE(fs.Start()) << fs.Log();
  auto s = ConnectLocal(fs.Port(0), 4096);
  ASSERT_TRUE(s);
  ASSERT_TRUE(SendBytes(*s, "!"));
  // Never read: the queue fills to its bound and the session pauses.
  uint32_t queued = 0;
  Deadline deadline = Deadline::AfterMs(20000);
  while (queued < kSsh1ChannelQueueBound && !deadline.Expired()) {
    if (auto engine = fs.Ssh1Engine())
      for (const auto& c : engine->channels.Snapshot()) queued = std::max(queued, c->QueuedBytes());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(queued, kSsh1ChannelQueueBound);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(fs.Stop(15000)) << fs.Log();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
