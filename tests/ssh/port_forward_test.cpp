// The forwarding engine against a scripted gateway: channels, flow control
// in both directions, half-close, refused opens, the local SOCKS server,
// listeners and Stop.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <thread>

#include "forward_rig.h"
#include "peers/echo_server.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_channel_constants.h"
#include "support/free_port.h"

using namespace qvn;
using namespace qvn::test;

namespace {

void AddStatic(ForwardRig& rig, const char* host, int destinationPort, int localPort = 0) {
  rig.mappings().AddMapping(host, localPort, destinationPort, false);
}

void AddDynamic(ForwardRig& rig) { rig.mappings().AddMapping(nullptr, 0, 0, false); }

// Collects the data bytes the gateway receives on one channel until `n`
// bytes arrived, answering window adjustments as it goes when asked. With a
// recipient, messages for other channels (a late CLOSE of an earlier one)
// are passed over.
struct DataSeen {
  std::string bytes;
  std::vector<uint32_t> chunks;
  bool eof = false;
  bool close = false;
};

DataSeen GatewayReads(ForwardRig& rig, size_t n, bool adjust, int timeoutMs = 20000,
                      std::optional<uint32_t> recipient = std::nullopt) {
  DataSeen seen;
  while (seen.bytes.size() < n) {
    std::optional<Bytes> m = rig.gateway->Next({94, 96, 97}, timeoutMs);
    if (!m) break;
    if (recipient && ReadU32(*m, 1) != *recipient) continue;
    if ((*m)[0] == 96) seen.eof = true;
    if ((*m)[0] == 97) {
      seen.close = true;
      break;
    }
    if ((*m)[0] != 94) continue;
    uint32_t length = ReadU32(*m, 5);
    seen.chunks.push_back(length);
    seen.bytes.append(reinterpret_cast<const char*>(m->data() + 9), m->size() - 9);
    if (adjust) rig.gateway->Send(Msg(93, {U32(ReadU32(*m, 1)), U32(length)}));
  }
  return seen;
}

Bytes DataMsg(uint32_t recipient, const std::string& data) {
  return Msg(94, {U32(recipient), Str(data)});
}

}  // namespace

TEST(PortForward, StaticMappingCarriesBothDirectionsAndHalfCloses) {
  ForwardRig rig;
  AddStatic(rig, "intranet.example", 8080);
  ASSERT_TRUE(rig.Start());
  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(client);

  auto open = rig.AcceptOpen(500);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->type, "direct-tcpip");
  EXPECT_EQ(open->window, kChannelWindowSize);
  EXPECT_EQ(open->maxPacket, kChannelMaxPacket);
  // host, port, originator address, originator port
  Bytes expectedStart = Str("intranet.example");
  Bytes port = U32(8080);
  expectedStart.insert(expectedStart.end(), port.begin(), port.end());
  Bytes origin = Str("127.0.0.1");
  expectedStart.insert(expectedStart.end(), origin.begin(), origin.end());
  ASSERT_EQ(open->data.size(), expectedStart.size() + 4);
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), open->data.begin()));

  // Local to gateway.
  const std::string up = PatternBytes(300000, 1);
  ASSERT_TRUE(SendBytes(*client, up));
  DataSeen seen = GatewayReads(rig, up.size(), true);
  EXPECT_EQ(seen.bytes, up);
  for (uint32_t c : seen.chunks) EXPECT_LE(c, kRelayReadSize);

  // Gateway to local, then the gateway's EOF: the client sees the end of
  // the data but can still send.
  const std::string down = PatternBytes(100000, 2);
  for (size_t at = 0; at < down.size(); at += 30000)
    ASSERT_TRUE(rig.gateway->Send(DataMsg(open->sender, down.substr(at, 30000))));
  ASSERT_TRUE(rig.gateway->Send(Msg(96, {U32(open->sender)})));
  EXPECT_EQ(ReadBytes(*client, down.size()), down);
  EXPECT_TRUE(ReadsEnd(*client));
  ASSERT_TRUE(SendBytes(*client, "after the gateway's EOF"));
  seen = GatewayReads(rig, 23, false);
  EXPECT_EQ(seen.bytes, "after the gateway's EOF");

  // The client's EOF completes the close.
  shutdown(client->fd(), SHUT_WR);
  seen = GatewayReads(rig, 1, false);
  EXPECT_TRUE(seen.eof);
  EXPECT_TRUE(seen.close);
  ASSERT_TRUE(rig.gateway->Send(Msg(97, {U32(open->sender)})));
  EXPECT_TRUE(rig.WaitForEvent(kEventChannelClosed, 0));
  EXPECT_TRUE(rig.Stop());
  EXPECT_EQ(rig.engine->channels.Count(), 0u);
  EXPECT_EQ(rig.CountEvents(kEventConnectionCount, kCountLocalStarted), 1);
  EXPECT_EQ(rig.CountEvents(kEventConnectionCount, kCountLocalEnded), 1);
  EXPECT_EQ(rig.CountEvents(kEventChannelClosed, 0), 1);
}

// What the client sent before the gateway confirmed the channel, and its
// end, follow the confirmation in order, each byte once, whoever of the
// engine's threads sends which part; a window smaller than what waits holds
// back the rest until the gateway adjusts it.
TEST(PortForward, DataAndEndSentBeforeTheConfirmationFollowInOrder) {
  struct Case {
    size_t bytes;
    uint32_t window;
  };
  const Case cases[] = {{10, 0x200000}, {100000, 0x200000}, {100000, 5000}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, window " << c.window);
    ForwardRig rig;
    AddStatic(rig, "h", 1);
    ASSERT_TRUE(rig.Start());
    auto client = ConnectLocal(rig.Port(0));
    const std::string early = PatternBytes(c.bytes, 13);
    ASSERT_TRUE(SendBytes(*client, early));
    shutdown(client->fd(), SHUT_WR);
    auto m = rig.gateway->Next({90});
    ASSERT_TRUE(m);
    auto open = ParseOpen(*m);
    ASSERT_TRUE(open);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the bytes and the end arrive first
    ASSERT_TRUE(rig.gateway->Send(Msg(91, {U32(open->sender), U32(11), U32(c.window), U32(0x8000)})));
    if (c.window < c.bytes) {
      DataSeen first = GatewayReads(rig, c.window, false);
      EXPECT_EQ(first.bytes, early.substr(0, c.window));
      EXPECT_FALSE(first.eof);
      ASSERT_TRUE(rig.gateway->Send(Msg(93, {U32(open->sender), U32(0x100000)})));
      DataSeen rest = GatewayReads(rig, c.bytes - c.window, false);
      EXPECT_EQ(first.bytes + rest.bytes, early);
    } else {
      DataSeen seen = GatewayReads(rig, c.bytes, false);
      EXPECT_EQ(seen.bytes, early);
    }
    auto end = rig.gateway->Next({94, 96});
    ASSERT_TRUE(end);
    EXPECT_EQ((*end)[0], 96) << "bytes after the end";
  }
}

// The remote window and maximum packet as the gateway gives them: unsigned
// 32-bit windows never stall, tiny packets still make progress, and every
// chunk respects both limits.
TEST(PortForward, RemoteWindowAndMaximumPacketShapeTheData) {
  struct Case {
    uint32_t window;
    uint32_t maxPacket;
    uint32_t largestChunk;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 0x8000, kRelayReadSize},
      {0x80000000u, 0x8000, kRelayReadSize},
      {0x10000, 100, 91},
      {0x10000, 10, 1},
      {0x10000, 9, 1},
      {0x10000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window " << c.window << " max packet " << c.maxPacket);
    ForwardRig rig;
    AddStatic(rig, "h", 1);
    ASSERT_TRUE(rig.Start());
    auto client = ConnectLocal(rig.Port(0));
    ASSERT_TRUE(rig.AcceptOpen(1, c.window, c.maxPacket));
    const std::string up = PatternBytes(c.maxPacket > 100 ? 50000 : 2000, 3);
    ASSERT_TRUE(SendBytes(*client, up));
    DataSeen seen = GatewayReads(rig, up.size(), false);
    EXPECT_EQ(seen.bytes, up);
    uint32_t largest = 0;
    for (uint32_t chunk : seen.chunks) largest = std::max(largest, chunk);
    EXPECT_LE(largest, c.largestChunk);
  }
}

// A window smaller than the data: exactly the window goes out (in chunks of
// the maximum packet minus the header), then the sender waits for the
// adjustment and goes on.
TEST(PortForward, SenderWaitsForTheWindowAdjustment) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(rig.AcceptOpen(7, 0x8000, 0x8000));
  const std::string up = PatternBytes(100000, 4);
  ASSERT_TRUE(SendBytes(*client, up));
  DataSeen first = GatewayReads(rig, 0x8000, false);
  EXPECT_EQ(first.bytes.size(), 0x8000u);
  for (uint32_t chunk : first.chunks) EXPECT_LE(chunk, 0x8000u - kChannelDataHeader);
  // Nothing more while the window is shut; the adjustment releases the rest.
  ASSERT_TRUE(rig.gateway->Send(Msg(93, {U32(1), U32(1000000)})));
  DataSeen rest = GatewayReads(rig, up.size() - 0x8000, false);
  EXPECT_EQ(first.bytes + rest.bytes, up);
}

// Gateway data counts data bytes against our window; delivered bytes come
// back as adjustments, the whole window once the client has read it all.
TEST(PortForward, LocalWindowIsGivenBackAsDataIsDelivered) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  auto client = ConnectLocal(rig.Port(0));
  auto open = rig.AcceptOpen(3);
  ASSERT_TRUE(open);
  // Data messages of the full maximum packet: 32768 data bytes each, within
  // the window although the messages are larger.
  const std::string window = PatternBytes(kChannelWindowSize, 5);
  for (size_t at = 0; at < window.size(); at += kChannelMaxPacket)
    ASSERT_TRUE(rig.gateway->Send(DataMsg(open->sender, window.substr(at, kChannelMaxPacket))));
  EXPECT_EQ(ReadBytes(*client, window.size()), window);
  uint64_t given = 0;
  while (given < window.size()) {
    auto adjust = rig.gateway->Next({93, 97});
    ASSERT_TRUE(adjust);
    ASSERT_EQ((*adjust)[0], 93) << "the channel was closed";
    EXPECT_EQ(ReadU32(*adjust, 1), 3u);
    given += ReadU32(*adjust, 5);
  }
  EXPECT_EQ(given, window.size());
}

// Extended data: stderr reaches the client like data; other types go
// nowhere but still use the window, and come back as adjustments like
// delivered data (else the gateway would see our window shrink for good and
// stall the channel).
TEST(PortForward, ExtendedDataCountsAgainstTheWindow) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  auto client = ConnectLocal(rig.Port(0));
  auto open = rig.AcceptOpen(4);
  ASSERT_TRUE(open);
  ASSERT_TRUE(rig.gateway->Send(Msg(95, {U32(open->sender), U32(1), Str("on stderr")})));
  EXPECT_EQ(ReadBytes(*client, 9), "on stderr");

  const std::string block = PatternBytes(kChannelMaxPacket, 10);
  for (uint32_t at = 0; at < kChannelWindowSize; at += kChannelMaxPacket)
    ASSERT_TRUE(rig.gateway->Send(Msg(95, {U32(open->sender), U32(2), Str(block)})));
  uint64_t given = 0;
  while (given < kChannelWindowSize) {
    auto adjust = rig.gateway->Next({93, 97});
    ASSERT_TRUE(adjust) << "the window was given back only up to " << given;
    ASSERT_EQ((*adjust)[0], 93) << "the channel was closed";
    given += ReadU32(*adjust, 5);
  }
  ASSERT_TRUE(rig.gateway->Send(DataMsg(open->sender, "data again")));
  EXPECT_EQ(ReadBytes(*client, 10), "data again");  // none of the other type came through
}

// A gateway that sends past our window ends that channel, with a warning;
// what it sent within the window was delivered.
TEST(PortForward, GatewayDataPastTheWindowEndsOnlyThatChannel) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto local = SharedSocket::Adopt(fds[0]);
  auto client = SharedSocket::Adopt(fds[1]);
  auto channel = rig.engine->channels.CreateChannel([&](IKwSsh2Channel& c) {
    c.remoteId.store(77);
    c.localWindowLeft.store(10);
    c.localSocket = local;
    c.ClearPeerState(kPeerWaitingForConfirmation);
  });
  ASSERT_TRUE(channel);
  ASSERT_TRUE(rig.gateway->Send(DataMsg(channel->localId, "0123456789")));
  EXPECT_EQ(ReadBytes(*client, 10), "0123456789");
  EXPECT_EQ(channel->State() & kChannelClosedByUs, 0);
  ASSERT_TRUE(rig.gateway->Send(DataMsg(channel->localId, "!")));
  auto close = rig.gateway->Next({97});
  ASSERT_TRUE(close);
  EXPECT_EQ(ReadU32(*close, 1), 77u);
  EXPECT_TRUE(rig.WaitForLine(
      "[ WARNING ] The gateway sent more channel data than the window allows; the connection was closed."));
  EXPECT_TRUE(channel->State() & kChannelClosedByUs);
}

// One local client that reads nothing holds only its own channel: the
// session thread goes on serving the others, and the stalled client later
// gets every byte.
TEST(PortForward, SlowLocalClientStallsOnlyItsOwnChannel) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  auto slow = ConnectLocal(rig.Port(0), 4096);
  auto slowOpen = rig.AcceptOpen(1);
  ASSERT_TRUE(slowOpen);
  const std::string window = PatternBytes(kChannelWindowSize, 6);
  for (size_t at = 0; at < window.size(); at += 32768)
    ASSERT_TRUE(rig.gateway->Send(DataMsg(slowOpen->sender, window.substr(at, 32768))));

  auto fast = ConnectLocal(rig.Port(0));
  auto fastOpen = rig.AcceptOpen(2);
  ASSERT_TRUE(fastOpen);
  const std::string other = PatternBytes(200000, 7);
  for (size_t at = 0; at < other.size(); at += 20000) {
    ASSERT_TRUE(rig.gateway->Send(DataMsg(fastOpen->sender, other.substr(at, 20000))));
    EXPECT_EQ(ReadBytes(*fast, 20000), other.substr(at, 20000));
  }
  EXPECT_EQ(ReadBytes(*slow, window.size()), window);
}

// A refused open reaches the local client as a failure, never a success,
// and frees the channel.
TEST(PortForward, RefusedOpenFailsTheLocalClient) {
  struct Case {
    const char* name;
    std::string request;
    std::string reply;
  };
  const std::string v4Fail("\x00\x5b\x00\x00\x00\x00\x00\x00", 8);
  const std::string v5Fail("\x05\x00\x05\x01\x00\x01\x00\x00\x00\x00\x00\x00", 12);
  const Case cases[] = {
      {"socks4", std::string("\x04\x01\x00\x50\x0a\x00\x00\x01user\x00", 13), v4Fail},
      {"socks4a", std::string("\x04\x01\x00\x50\x00\x00\x00\x07\x00host.example\x00", 22), v4Fail},
      {"socks5", std::string("\x05\x01\x00\x05\x01\x00\x03\x04host\x00\x50", 14), v5Fail},
  };
  ForwardRig rig;
  AddDynamic(rig);
  ASSERT_TRUE(rig.Start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto client = ConnectLocal(rig.Port(0));
    ASSERT_TRUE(client);
    ASSERT_TRUE(SendBytes(*client, c.request));
    auto m = rig.gateway->Next({90});
    ASSERT_TRUE(m);
    auto open = ParseOpen(*m);
    ASSERT_TRUE(open);
    ASSERT_TRUE(rig.gateway->Send(Msg(92, {U32(open->sender), U32(2), Str("connect failed"), Str("")})));
    EXPECT_EQ(ReadBytes(*client, c.reply.size()), c.reply);
    EXPECT_TRUE(ReadsEnd(*client));
  }
  EXPECT_EQ(rig.engine->channels.Count(), 0u);
  EXPECT_EQ(rig.CountEvents(kEventConnectionCount, kCountLocalStarted), 0);
}

// The SOCKS success reply waits for the gateway's confirmation; the
// destination named in the request is what the channel opens.
TEST(PortForward, SocksSuccessComesWithTheConfirmation) {
  ForwardRig rig;
  AddDynamic(rig);
  ASSERT_TRUE(rig.Start());
  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(SendBytes(*client, std::string("\x05\x01\x00", 3)));
  EXPECT_EQ(ReadBytes(*client, 2), std::string("\x05\x00", 2));
  ASSERT_TRUE(SendBytes(*client, std::string("\x05\x01\x00\x01\x0a\x01\x02\x03\x1f\x90", 10)));
  auto m = rig.gateway->Next({90});
  ASSERT_TRUE(m);
  auto open = ParseOpen(*m);
  ASSERT_TRUE(open);
  Bytes host = Str("10.1.2.3");
  EXPECT_TRUE(std::equal(host.begin(), host.end(), open->data.begin()));
  EXPECT_EQ(ReadU32(open->data, host.size()), 8080u);
  // Nothing yet: the client would otherwise send into a channel that may
  // never open.
  EXPECT_EQ(ReadBytes(*client, 1, 300), "");
  ASSERT_TRUE(rig.gateway->Send(Msg(91, {U32(open->sender), U32(9), U32(0x100000), U32(0x8000)})));
  EXPECT_EQ(ReadBytes(*client, 10), std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
  ASSERT_TRUE(SendBytes(*client, "GET /"));
  EXPECT_EQ(GatewayReads(rig, 5, false).bytes, "GET /");
}

// A destination that speaks first (a mail or SSH server's banner): its
// first bytes come right behind the confirmation, yet the client reads the
// SOCKS success reply first and then the banner, in every SOCKS version.
TEST(PortForward, SocksReplyPrecedesTheDestinationsFirstBytes) {
  struct Case {
    const char* name;
    std::string greeting;  // answered with `choice` before the request
    std::string choice;
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"socks4", "", "", std::string("\x04\x01\x00\x19\x0a\x00\x00\x01\x00", 9),
       std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8)},
      {"socks5", std::string("\x05\x01\x00", 3), std::string("\x05\x00", 2),
       std::string("\x05\x01\x00\x03\x04mail\x00\x19", 11),
       std::string("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)},
  };
  ForwardRig rig;
  AddDynamic(rig);
  ASSERT_TRUE(rig.Start());
  uint32_t gatewayId = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The race is between two threads: several connections give it room.
    for (int round = 0; round < 10; ++round) {
      auto client = ConnectLocal(rig.Port(0));
      ASSERT_TRUE(client);
      if (!c.greeting.empty()) {
        ASSERT_TRUE(SendBytes(*client, c.greeting));
        ASSERT_EQ(ReadBytes(*client, c.choice.size()), c.choice);
      }
      ASSERT_TRUE(SendBytes(*client, c.request));
      auto m = rig.gateway->Next({90});
      ASSERT_TRUE(m);
      auto open = ParseOpen(*m);
      ASSERT_TRUE(open);
      const std::string banner = "220 mail.example ESMTP ready " + std::to_string(round) + "\r\n";
      ASSERT_TRUE(rig.gateway->SendTogether({Msg(91, {U32(open->sender), U32(++gatewayId), U32(0x100000), U32(0x8000)}),
                                             DataMsg(open->sender, banner)}));
      EXPECT_EQ(ReadBytes(*client, c.reply.size() + banner.size()), c.reply + banner);
      ASSERT_TRUE(SendBytes(*client, "QUIT\r\n"));
      // The engine may answer the previous channel's CLOSE only now.
      EXPECT_EQ(GatewayReads(rig, 6, false, 20000, gatewayId).bytes, "QUIT\r\n");
      ASSERT_TRUE(rig.gateway->Send(Msg(97, {U32(open->sender)})));
      EXPECT_TRUE(ReadsEnd(*client));
    }
  }
  EXPECT_TRUE(rig.Stop());
}

// A local client that connects and says nothing holds only its own thread:
// the listener serves the next client at once.
TEST(PortForward, SilentSocksClientDoesNotBlockTheListener) {
  ForwardRig rig;
  AddDynamic(rig);
  ASSERT_TRUE(rig.Start());
  auto silent = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(silent);
  auto client = ConnectLocal(rig.Port(0));
  ASSERT_TRUE(SendBytes(*client, std::string("\x04\x01\x00\x16\x7f\x00\x00\x01\x00", 9)));
  auto m = rig.gateway->Next({90}, 5000);
  ASSERT_TRUE(m);
  // Stop ends the silent negotiation too.
  EXPECT_TRUE(rig.Stop());
  EXPECT_TRUE(ReadsEnd(*silent));
}

// The listeners: the loopback in place of 0.0.0.0, a system-chosen port,
// a port taken twice, and ports that do not fit.
TEST(PortForward, ListenersReportTheirErrors) {
  ForwardRig rig;
  rig.mappings().defaultBindAddress = INADDR_ANY;
  const int taken = FreeTcpPort();
  rig.mappings().AddMapping("h", 70000, 80, false);  // local port too large
  rig.mappings().AddMapping("h", 0, 0, false);       // static mapping without a port
  rig.mappings().AddMapping("h", 0, 65536, false);   // destination port too large
  rig.mappings().AddMapping("h", taken, 80, false);
  rig.mappings().AddMapping("h", taken, 81, false);
  rig.mappings().AddMapping("h", 0, 80, false);
  rig.mappings().Reverse();
  ASSERT_TRUE(rig.Start());
  EXPECT_EQ(rig.Mapping(0)->lastError, int32_t(WSAEINVAL));
  EXPECT_EQ(rig.Mapping(1)->lastError, int32_t(WSAEINVAL));
  EXPECT_EQ(rig.Mapping(2)->lastError, int32_t(WSAEINVAL));
  EXPECT_EQ(rig.Mapping(3)->lastError, 0);
  EXPECT_EQ(rig.Mapping(4)->lastError, int32_t(WSAEADDRINUSE));
  EXPECT_EQ(rig.Mapping(5)->lastError, 0);
  EXPECT_GT(rig.Mapping(5)->localPort, 0);
  EXPECT_EQ(rig.Mapping(0)->localPort, 70000);  // never cut to 4464

  // 0.0.0.0 listens on 127.0.0.1 only.
  auto other = SharedSocket::CreateTcp();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7F000002);
  a.sin_port = htons(uint16_t(rig.Port(5)));
  EXPECT_NE(ConnectSocket(*other, a, Deadline::AfterMs(5000)), IoStatus::kOk);
  EXPECT_TRUE(ConnectLocal(rig.Port(5)));
}

// A session started right after one that carried connections listens on
// the same ports: the closed connections linger in TIME_WAIT on them.
TEST(PortForward, TheNextSessionListensOnThePortsOfTheLastOne) {
  const int port = FreeTcpPort();
  {
    ForwardRig rig;
    AddStatic(rig, "h", 1, port);
    ASSERT_TRUE(rig.Start());
    ASSERT_EQ(rig.Mapping(0)->lastError, 0);
    auto client = ConnectLocal(port);
    ASSERT_TRUE(client);
    ASSERT_TRUE(rig.AcceptOpen(7));
    EXPECT_TRUE(rig.Stop());
    EXPECT_TRUE(ReadsEnd(*client));  // our side closed first
  }
  ForwardRig next;
  AddStatic(next, "h", 1, port);
  ASSERT_TRUE(next.Start());
  EXPECT_EQ(next.Mapping(0)->lastError, 0);
  EXPECT_TRUE(ConnectLocal(port));
  EXPECT_TRUE(next.Stop());
}

// Stop at each stage of a connection: SOCKS negotiation, waiting for the
// confirmation, relaying to a client that reads nothing. The run ends and
// every thread lets go of the engine.
TEST(PortForward, StopEndsEveryConnectionThread) {
  ForwardRig rig;
  AddDynamic(rig);
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  const int dynamicPort = rig.Port(1);
  const int staticPort = rig.Port(0);
  auto negotiating = ConnectLocal(dynamicPort);
  ASSERT_TRUE(SendBytes(*negotiating, "\x05"));
  auto waiting = ConnectLocal(staticPort);
  ASSERT_TRUE(rig.gateway->Next({90}));
  auto relaying = ConnectLocal(staticPort, 4096);
  auto open = rig.AcceptOpen(2);
  ASSERT_TRUE(open);
  const std::string block = PatternBytes(32768, 8);
  for (int i = 0; i < 4; ++i) rig.gateway->Send(DataMsg(open->sender, block));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  EXPECT_TRUE(rig.Stop(10000));
  EXPECT_TRUE(ReadsEnd(*negotiating));
  EXPECT_TRUE(ReadsEnd(*waiting));
  auto disconnect = rig.gateway->Next({1});
  EXPECT_TRUE(disconnect);
  for (int i = 0; i < 500 && rig.engine.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(rig.engine.use_count(), 1);
}

// The blocking sender of the interface: a 100000-byte chunk with a window
// and maximum packet of 0x8000 goes out as 32759 + 9 bytes, then waits for
// the adjustment; a closed channel refuses.
TEST(PortForward, BlockingSendChannelDataFollowsTheWindow) {
  ForwardRig rig;
  AddStatic(rig, "h", 1);
  ASSERT_TRUE(rig.Start());
  auto channel = rig.engine->channels.CreateChannel();
  ASSERT_TRUE(channel);
  channel->remoteId.store(70);
  channel->remoteWindow.store(0x8000);
  channel->remoteMaxPacket.store(0x8000);
  channel->ClearPeerState(kPeerWaitingForConfirmation);
  const std::string data = PatternBytes(100000, 12);
  std::atomic<int> result{-1};
  std::thread sender([&] {
    result = rig.engine->SendChannelData(*channel, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  });
  DataSeen first = GatewayReads(rig, 0x8000, false);
  EXPECT_EQ(first.chunks, (std::vector<uint32_t>{32759, 9}));
  EXPECT_EQ(result.load(), -1);  // still waiting for window
  ASSERT_TRUE(rig.gateway->Send(Msg(93, {U32(channel->localId), U32(0x100000)})));
  DataSeen rest = GatewayReads(rig, data.size() - 0x8000, false);
  sender.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(first.bytes + rest.bytes, data);

  rig.engine->SendChannelClose(*channel);
  EXPECT_FALSE(rig.engine->SendChannelData(*channel, reinterpret_cast<const uint8_t*>("x"), 1));
}

// Stop never waits without a bound on another thread's send: neither for a
// sender that holds the send lock (blocked on a gateway that stopped
// reading) nor for such a gateway when the lock is free but the socket is
// full. The DISCONNECT gives up after a moment and the connection is shut.
TEST(PortForward, StopDoesNotWaitForAGatewayThatStoppedReading) {
  enum class Block { kSendLockHeld, kSocketFull };
  for (Block block : {Block::kSendLockHeld, Block::kSocketFull}) {
    SCOPED_TRACE(block == Block::kSendLockHeld ? "send lock held" : "socket full");
    ForwardRig rig;
    AddStatic(rig, "h", 1);
    ASSERT_TRUE(rig.Start());
    std::promise<void> release;
    std::thread holder;
    if (block == Block::kSendLockHeld) {
      std::promise<void> held;
      holder = std::thread([&rig, &held, done = release.get_future()] {
        std::lock_guard<std::mutex> lock(rig.engine->SendLock());
        held.set_value();
        done.wait();
      });
      held.get_future().wait();
    } else {
      // The gateway reads nothing from here on; fill our side to the brim.
      const int fd = rig.engine->Socket()->fd();
      const std::string junk(65536, 'j');
      while (::send(fd, junk.data(), junk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
      }
    }
    std::promise<void> returned;
    std::future<void> stopped = returned.get_future();
    std::thread stopper([&] {
      rig.engine->Disconnect(nullptr, kEventLogText);
      returned.set_value();
    });
    const bool inTime = stopped.wait_for(std::chrono::seconds(6)) == std::future_status::ready;
    EXPECT_TRUE(inTime);
    if (!inTime) rig.gateway->socket().Shutdown();  // frees a blocked send so the test can end
    release.set_value();
    if (holder.joinable()) holder.join();
    stopper.join();
    EXPECT_TRUE(rig.WaitForRunEnd(10000));
  }
}

// A fault on a connection's thread (here the event callback throwing, as
// out of memory would) ends that connection, both to its client and to the
// gateway, is logged, and the session serves the next one.
TEST(PortForward, FaultOnAConnectionThreadEndsOnlyThatConnection) {
  const char* const kWarning = "[ WARNING ] A forwarded connection was closed after an internal error.";
  std::atomic<intptr_t> throwAt{0};
  const auto throwOnce = [&throwAt](int32_t code, intptr_t data) {
    intptr_t expected = data;
    if (code == kEventConnectionCount && throwAt.compare_exchange_strong(expected, 0)) throw std::bad_alloc();
  };
  {
    SCOPED_TRACE("accepted connection");
    ForwardRig rig;
    AddStatic(rig, "h", 1);
    rig.onEvent = throwOnce;
    ASSERT_TRUE(rig.Start());
    throwAt = kCountLocalStarted;
    auto first = ConnectLocal(rig.Port(0));
    auto open = rig.AcceptOpen(5);
    ASSERT_TRUE(open);
    auto close = rig.gateway->Next({97});
    ASSERT_TRUE(close);
    EXPECT_EQ(ReadU32(*close, 1), 5u);
    EXPECT_TRUE(ReadsEnd(*first));
    EXPECT_TRUE(rig.WaitForLine(kWarning));

    auto second = ConnectLocal(rig.Port(0));
    ASSERT_TRUE(rig.AcceptOpen(6));
    ASSERT_TRUE(SendBytes(*second, "still serving"));
    DataSeen seen = GatewayReads(rig, 13, false, 10000, 6u);
    EXPECT_EQ(seen.bytes, "still serving");
    EXPECT_FALSE(rig.RunEnded());
  }
  {
    SCOPED_TRACE("connection the gateway opened");
    EchoServer echo;
    ForwardRig rig;
    rig.remoteMappings().AddMapping("127.0.0.1", 6022, echo.port(), false);
    rig.onEvent = throwOnce;
    std::thread gateway([&] {
      if (rig.gateway->Next({80})) rig.gateway->Send(Msg(81, {}));
    });
    ASSERT_TRUE(rig.Start());
    gateway.join();
    throwAt = kCountRemoteStarted;
    const auto forwardedOpen = [](uint32_t sender) {
      return Msg(90, {Str("forwarded-tcpip"), U32(sender), U32(0x100000), U32(0x8000), Str("127.0.0.1"), U32(6022),
                      Str("10.0.0.9"), U32(5555)});
    };
    ASSERT_TRUE(rig.gateway->Send(forwardedOpen(31)));
    auto close = rig.gateway->Next({97});
    ASSERT_TRUE(close);
    EXPECT_EQ(ReadU32(*close, 1), 31u);
    EXPECT_TRUE(rig.WaitForLine(kWarning));

    ASSERT_TRUE(rig.gateway->Send(forwardedOpen(32)));
    auto confirmation = rig.gateway->Next({91, 92});
    ASSERT_TRUE(confirmation);
    ASSERT_EQ((*confirmation)[0], 91);
    ASSERT_TRUE(rig.gateway->Send(DataMsg(ReadU32(*confirmation, 5), "echo me")));
    DataSeen seen = GatewayReads(rig, 7, false, 10000, 32u);
    EXPECT_EQ(seen.bytes, "echo me");
    EXPECT_FALSE(rig.RunEnded());
  }
}
