// The gateway reader's wait: what it returns, what wakes it, and that it
// polls (doing its side work) only for a moment after activity was
// announced, and never where polling is off.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/reply_poller.h"
#include "platform/socket_io.h"

using namespace qvn;
using namespace std::chrono_literals;

namespace {

struct Pair {
  std::shared_ptr<SharedSocket> reader, writer;
};

Pair Connected() {
  auto listener = SharedSocket::CreateTcp();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(listener->fd(), reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  EXPECT_EQ(::listen(listener->fd(), 1), 0);
  socklen_t len = sizeof(a);
  ::getsockname(listener->fd(), reinterpret_cast<sockaddr*>(&a), &len);
  Pair p;
  p.writer = SharedSocket::CreateTcp();
  EXPECT_EQ(ConnectSocket(*p.writer, a, Deadline::AfterMs(10000)), IoStatus::kOk);
  p.reader = AcceptConnection(*listener, nullptr, Deadline::AfterMs(10000));
  EXPECT_TRUE(p.reader);
  return p;
}

bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return condition();
}

}  // namespace

TEST(ReplyPoller, ReturnsDataThePeersEndAndAShutdown) {
  for (bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "polling" : "not polling");
    ReplyPoller poller(poll);
    Pair p = Connected();
    poller.ExpectActivity();
    SendAll(*p.writer, "abc", 3);
    char buffer[8] = {};
    size_t have = 0;
    while (have < 3) {
      IoResult r = poller.ReceiveSome(*p.reader, buffer + have, sizeof(buffer) - have);
      ASSERT_TRUE(r.ok());
      have += r.bytes;
    }
    EXPECT_EQ(std::string(buffer, have), "abc");

    p.writer->Shutdown();
    EXPECT_EQ(poller.ReceiveSome(*p.reader, buffer, sizeof(buffer)).status, IoStatus::kClosed);

    // A reader asleep (or polling) is ended by a Shutdown from another thread.
    Pair q = Connected();
    poller.ExpectActivity();
    auto waiting = std::async(std::launch::async, [&] { return poller.ReceiveSome(*q.reader, buffer, 1); });
    std::this_thread::sleep_for(20ms);
    q.reader->Shutdown();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get().status, IoStatus::kStopped);
  }
}

// A reader asleep when activity is announced starts polling at once (its
// side work runs though nothing came), stops after the moment, and still
// returns what comes later.
TEST(ReplyPoller, AnnouncedActivityWakesASleepingReaderForAMoment) {
  for (bool poll : {false, true}) {
    SCOPED_TRACE(poll ? "polling" : "not polling");
    ReplyPoller poller(poll);
    std::atomic<int> work{0};
    poller.SetWorkWhilePolling([&] { work.fetch_add(1); });
    Pair p = Connected();
    char buffer[4] = {};
    auto reading = std::async(std::launch::async, [&] { return poller.ReceiveSome(*p.reader, buffer, 1); });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(work.load(), 0) << "polled with no activity announced";
    // Announced again and again, so a reader that wakes late (a loaded
    // machine) still finds the moment open.
    const auto until = std::chrono::steady_clock::now() + 10s;
    do {
      poller.ExpectActivity();
    } while (poll && work.load() == 0 && std::chrono::steady_clock::now() < until);
    if (poll) {
      EXPECT_GT(work.load(), 0);
      // The moment passes: the side work stops.
      std::this_thread::sleep_for(200ms);
      const int settled = work.load();
      std::this_thread::sleep_for(200ms);
      EXPECT_EQ(work.load(), settled);
    } else {
      std::this_thread::sleep_for(50ms);
      EXPECT_EQ(work.load(), 0);
    }
    SendAll(*p.writer, "z", 1);
    ASSERT_EQ(reading.wait_for(10s), std::future_status::ready);
    IoResult r = reading.get();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, 1u);
    EXPECT_EQ(buffer[0], 'z');
  }
}

TEST(ReplyPoller, BriefWaitForAClientSeesWhatIsThereAndGivesUpSoon) {
  Pair p = Connected();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(AwaitReadableBriefly(*p.reader));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  SendAll(*p.writer, "x", 1);
  EXPECT_TRUE(Eventually([&] {
    pollfd f{p.reader->fd(), POLLIN, 0};
    return ::poll(&f, 1, 0) > 0;
  }));
  EXPECT_EQ(AwaitReadableBriefly(*p.reader), ReplyPoller::MachineAllowsPolling());
}
