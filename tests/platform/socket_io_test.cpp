/*
 * Runs the socket calls over real loopback TCP connections and checks how they end: done, timed
 * out, closed by the peer, failed or stopped by Shutdown. Listen takes a port the system picks,
 * and Connect uses it to hand a case both ends of a connection. Calls that must be woken by
 * Shutdown run on a second thread with their own reference to the socket, while the main thread
 * shuts it down. Error codes are read with WSAGetLastError straight after the call that set them,
 * before another call can replace them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket_io.h"
#include "platform/win_error.h"
#include "support/free_port.h"

using namespace qvn;
using namespace std::chrono_literals;

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// A listener on a system-chosen loopback port.
std::shared_ptr<SharedSocket> Listen(int backlog, int* port) {
  auto s = SharedSocket::CreateTcp();
  sockaddr_in a = Loopback(0);
  int one = 1;
  ::setsockopt(s->fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  // EXPECT, since ASSERT returns without a value and does not compile in a function that returns
  // one. Port 0 in the address makes bind choose a free port.
  EXPECT_EQ(::bind(s->fd(), reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  EXPECT_EQ(::listen(s->fd(), backlog), 0);
  socklen_t len = sizeof(a);
  ::getsockname(s->fd(), reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return s;
}

// A connected pair: client side and the accepted server side.
struct Pair {
  std::shared_ptr<SharedSocket> client, server;
};

Pair Connect() {
  int port = 0;
  // The listener closes when this function returns; the accepted connection has its own descriptor
  // and lives on.
  auto listener = Listen(4, &port);
  Pair p;
  p.client = SharedSocket::CreateTcp();
  // One thread can do both sides, because the kernel completes the handshake into the backlog
  // before anyone accepts.
  EXPECT_EQ(ConnectSocket(*p.client, Loopback(port), Deadline::AfterMs(10000)), IoStatus::kOk);
  p.server = AcceptConnection(*listener, nullptr, Deadline::AfterMs(10000));
  EXPECT_TRUE(p.server);
  return p;
}

bool DescriptorIsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

}  // namespace

TEST(SocketIo, ReceiveExactlyJoinsSegmentsAndKeepsTheRestForTheNextRead) {
  Pair p = Connect();
  std::thread writer([&] {
    const char* parts[] = {"\x05", "\x00\x00", "\x01\x7f\x00", "\x00\x01", "\x00\x16NEXT"};
    // Given by hand because the parts hold zero bytes that strlen would stop at. 1+2+3+2+6 makes
    // 14 bytes: 10 for the reply and 4 for NEXT.
    size_t sizes[] = {1, 2, 3, 2, 6};
    for (int i = 0; i < 5; ++i) {
      SendAll(*p.server, parts[i], sizes[i]);
      std::this_thread::sleep_for(20ms);
    }
  });
  uint8_t reply[10];
  IoResult r = ReceiveExactly(*p.client, reply, sizeof(reply), Deadline::AfterMs(10000));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 10u);
  EXPECT_EQ(reply[0], 5);
  EXPECT_EQ(reply[9], 0x16);
  char next[4];
  // Had the first call read past its 10 bytes, part of NEXT would be lost and this one would run
  // into its deadline.
  ASSERT_TRUE(ReceiveExactly(*p.client, next, 4, Deadline::AfterMs(10000)).ok());
  EXPECT_EQ(std::string(next, 4), "NEXT");
  writer.join();
}

TEST(SocketIo, ReceiveEndsOnDeadlineOnPeerCloseAndOnShutdown) {
  {
    Pair p = Connect();
    SendAll(*p.server, "ab", 2);
    char buf[8];
    IoResult r = ReceiveExactly(*p.client, buf, 8, Deadline::AfterMs(100));
    EXPECT_EQ(r.status, IoStatus::kTimedOut);
    EXPECT_EQ(r.bytes, 2u);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
  }
  {
    Pair p = Connect();
    SendAll(*p.server, "abc", 3);
    // The peer's three bytes arrive before its end of stream, so the receive counts them and then
    // reports kClosed. kStopped is kept for a Shutdown on this side.
    p.server->Shutdown();
    char buf[8];
    IoResult r = ReceiveExactly(*p.client, buf, 8, Deadline::AfterMs(10000));
    EXPECT_EQ(r.status, IoStatus::kClosed);
    EXPECT_EQ(r.bytes, 3u);
  }
  {
    // A thread blocked without deadline is woken by Shutdown from another
    // thread; the descriptor stays open until the last holder lets go.
    Pair p = Connect();
    auto blocked = std::async(std::launch::async, [s = p.client] {
      char buf[8];
      return ReceiveExactly(*s, buf, 8, Deadline::Never());
    });
    // Gives the thread time to block. Should it start late, the result is the same, since Shutdown
    // also stops receives begun after it.
    std::this_thread::sleep_for(50ms);
    p.client->Shutdown();
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(blocked.get().status, IoStatus::kStopped);
    int fd = p.client->fd();
    EXPECT_TRUE(DescriptorIsOpen(fd));
    char buf[1];
    EXPECT_EQ(ReceiveSome(*p.client, buf, 1, Deadline::AfterMs(10000)).status, IoStatus::kStopped);
    EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  }
}

TEST(SocketIo, ConnectFailsRefusedTimesOutAndStops) {
  auto refused = SharedSocket::CreateTcp();
  test::RefusingPort closedPort;
  EXPECT_EQ(ConnectSocket(*refused, Loopback(closedPort.port()), Deadline::AfterMs(10000)),
            IoStatus::kError);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);

  // A listener whose accept queue is full drops further SYNs, so a connect
  // to it stays pending: first the deadline ends it, then a Shutdown.
  int port = 0;
  auto full = Listen(0, &port);
  // Held until the end, so that their connections keep the queue full. Their results are ignored:
  // the later ones are expected to time out.
  std::vector<std::shared_ptr<SharedSocket>> fillers;
  for (int i = 0; i < 3; ++i) {
    auto f = SharedSocket::CreateTcp();
    ConnectSocket(*f, Loopback(port), Deadline::AfterMs(300));
    fillers.push_back(f);
  }
  auto late = SharedSocket::CreateTcp();
  EXPECT_EQ(ConnectSocket(*late, Loopback(port), Deadline::AfterMs(200)), IoStatus::kTimedOut);
  EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);

  auto stopped = SharedSocket::CreateTcp();
  auto attempt = std::async(std::launch::async, [stopped, port] {
    return ConnectSocket(*stopped, Loopback(port), Deadline::Never());
  });
  std::this_thread::sleep_for(100ms);
  stopped->Shutdown();
  ASSERT_EQ(attempt.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(attempt.get(), IoStatus::kStopped);

  // Shut down before the attempt starts: no connect at all.
  auto early = SharedSocket::CreateTcp();
  early->Shutdown();
  // With no deadline, a real attempt on this full listener would stay pending, so returning at all
  // shows that the socket remembers the Shutdown.
  EXPECT_EQ(ConnectSocket(*early, Loopback(port), Deadline::Never()), IoStatus::kStopped);
}

TEST(SocketIo, SendAllDeliversEverythingToASlowReader) {
  Pair p = Connect();
  std::string data(4 << 20, '\0');
  // i * 131 repeats every 256 bytes; i >> 12 shifts the pattern by one every 4096, so a lost or
  // swapped block shows. Byte 0 is 0, byte 4096 is 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
  std::string got;
  std::thread reader([&] {
    char buf[65536];
    for (;;) {
      IoResult r = ReceiveSome(*p.server, buf, sizeof(buf), Deadline::AfterMs(20000));
      if (!r.ok()) break;
      got.append(buf, r.bytes);
      if (got.size() < 1000000) std::this_thread::sleep_for(1ms);
    }
  });
  IoResult sent = SendAll(*p.client, data.data(), data.size(), Deadline::AfterMs(60000));
  EXPECT_TRUE(sent.ok());
  EXPECT_EQ(sent.bytes, data.size());
  ::shutdown(p.client->fd(), SHUT_WR);
  // got has no lock, so it may be read only after the join. The SHUT_WR above ends the reader's
  // loop.
  reader.join();
  EXPECT_TRUE(got == data);
}

TEST(SocketIo, SendToAClosedPeerFailsWithoutSignal) {
  Pair p = Connect();
  p.server.reset();  // closes the peer's descriptor
  std::string chunk(65536, 'x');
  IoResult r;
  // The first sends can still succeed, as the kernel takes bytes before the peer's reset comes
  // back; hence the loop. An unhandled SIGPIPE would end the process here.
  for (int i = 0; i < 100 && r.ok(); ++i) r = SendAll(*p.client, chunk.data(), chunk.size());
  EXPECT_EQ(r.status, IoStatus::kError);
  EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

TEST(SocketIo, AcceptAndEventWaitsAreWokenByShutdownAndEvents) {
  int port = 0;
  auto listener = Listen(4, &port);
  auto accepting = std::async(std::launch::async, [listener] {
    IoStatus st;
    auto s = AcceptConnection(*listener, nullptr, Deadline::Never(), &st);
    return std::make_pair(s != nullptr, st);
  });
  std::this_thread::sleep_for(50ms);
  listener->Shutdown();
  ASSERT_EQ(accepting.wait_for(10s), std::future_status::ready);
  auto [accepted, status] = accepting.get();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(status, IoStatus::kStopped);

  Pair p = Connect();
  PollEvent ev;
  EXPECT_EQ(WaitSocketOrEvent(*p.client, POLLIN, ev, Deadline::AfterMs(20)), WaitResult::kTimedOut);
  ev.Set();
  EXPECT_EQ(WaitSocketOrEvent(*p.client, POLLIN, ev, Deadline::Never()), WaitResult::kEventSet);
  ev.Reset();
  SendAll(*p.server, "x", 1);
  EXPECT_EQ(WaitSocketOrEvent(*p.client, POLLIN, ev, Deadline::AfterMs(10000)),
            WaitResult::kSocketReady);
  p.client->Shutdown();
  // The byte "x" is still unread, so the socket is readable too; the Shutdown wins.
  EXPECT_EQ(WaitSocketOrEvent(*p.client, POLLIN, ev, Deadline::Never()), WaitResult::kStopped);
}

// A listener two threads take connections from: the non-blocking take
// returns at once when the backlog is empty, and the blocking wait on the
// same non-blocking listener still waits for, and takes, the next one.
TEST(SocketIo, WaitingConnectionsAreTakenWithoutBlocking) {
  int port = 0;
  auto listener = Listen(4, &port);
  // Two threads can see the same waiting connection; without O_NONBLOCK the one that comes second
  // would block in accept.
  ASSERT_EQ(::fcntl(listener->fd(), F_SETFL, ::fcntl(listener->fd(), F_GETFL, 0) | O_NONBLOCK), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AcceptWaitingConnection(*listener, nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  auto first = SharedSocket::CreateTcp();
  ASSERT_EQ(ConnectSocket(*first, Loopback(port), Deadline::AfterMs(10000)), IoStatus::kOk);
  sockaddr_in peer{};
  std::shared_ptr<SharedSocket> taken;
  // The client can see its connect finish slightly before the listener has the connection to give,
  // so this retries up to 1000 times.
  for (int i = 0; i < 1000 && !taken; ++i) {
    taken = AcceptWaitingConnection(*listener, &peer);
    if (!taken) std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(taken);
  EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_FALSE(AcceptWaitingConnection(*listener, nullptr));
  SendAll(*first, "a", 1);
  char c = 0;
  EXPECT_TRUE(ReceiveExactly(*taken, &c, 1, Deadline::AfterMs(10000)).ok());
  EXPECT_EQ(c, 'a');

  auto accepting = std::async(std::launch::async, [listener] {
    return AcceptConnection(*listener, nullptr, Deadline::AfterMs(10000));
  });
  std::this_thread::sleep_for(50ms);
  auto second = SharedSocket::CreateTcp();
  ASSERT_EQ(ConnectSocket(*second, Loopback(port), Deadline::AfterMs(10000)), IoStatus::kOk);
  ASSERT_EQ(accepting.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(accepting.get());
  listener->Shutdown();
  EXPECT_FALSE(AcceptWaitingConnection(*listener, nullptr));
}
