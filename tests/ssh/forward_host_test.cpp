// The listeners' hand-over: a thread that polls anyway takes the
// connections waiting in a backlog, on its own thread, while the accept
// thread is busy; the accept thread still takes the later ones.

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket_io.h"
#include "ssh/forward/forward_host.h"
#include "ssh/session/port_mapping.h"

using namespace qvn;
using namespace std::chrono_literals;

namespace {

std::shared_ptr<SharedSocket> ConnectTo(int port) {
  auto s = SharedSocket::CreateTcp();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  EXPECT_EQ(ConnectSocket(*s, a, Deadline::AfterMs(10000)), IoStatus::kOk);
  return s;
}

}  // namespace

TEST(ForwardHost, APollingThreadTakesWaitingConnectionsWhileTheAcceptThreadIsBusy) {
  IKwPortMappingList mappings;
  IKwPortMapping* m = mappings.AddMapping("destination.example", 0, 7, false);
  ASSERT_TRUE(m);
  IKwForwardHost host;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::thread::id> handledOn;
  bool releaseFirst = false;
  auto handler = [&](const std::shared_ptr<SharedSocket>&, const IKwForwardTarget& target, const sockaddr_in&) {
    std::unique_lock<std::mutex> l(lock);
    EXPECT_EQ(target.host, "destination.example");
    EXPECT_EQ(target.port, 7u);
    handledOn.push_back(std::this_thread::get_id());
    changed.notify_all();
    // The first connection holds the accept thread until the test lets go.
    if (handledOn.size() == 1) changed.wait_for(l, 20s, [&] { return releaseFirst; });
    return true;
  };
  ASSERT_TRUE(host.StartListener(*m, htonl(INADDR_LOOPBACK), nullptr, handler, [] { return true; }));
  ASSERT_NE(m->localPort, 0);

  // Nothing waits: nothing is handed over, and the call does not block.
  host.TakeWaitingConnections();
  EXPECT_TRUE(handledOn.empty());

  auto first = ConnectTo(m->localPort);
  {
    std::unique_lock<std::mutex> l(lock);
    ASSERT_TRUE(changed.wait_for(l, 10s, [&] { return handledOn.size() == 1; }));
  }
  auto second = ConnectTo(m->localPort);
  for (int i = 0; i < 5000; ++i) {
    host.TakeWaitingConnections();
    std::lock_guard<std::mutex> l(lock);
    if (handledOn.size() == 2) break;
    std::this_thread::sleep_for(1ms);
  }
  {
    std::lock_guard<std::mutex> l(lock);
    ASSERT_EQ(handledOn.size(), 2u);
    EXPECT_NE(handledOn[0], std::this_thread::get_id());
    EXPECT_EQ(handledOn[1], std::this_thread::get_id());
    releaseFirst = true;
    changed.notify_all();
  }

  auto third = ConnectTo(m->localPort);
  {
    std::unique_lock<std::mutex> l(lock);
    ASSERT_TRUE(changed.wait_for(l, 10s, [&] { return handledOn.size() == 3; }));
    EXPECT_EQ(handledOn[2], handledOn[0]);
  }

  host.Stop();
  host.TakeWaitingConnections();
  host.Join();
  std::lock_guard<std::mutex> l(lock);
  EXPECT_EQ(handledOn.size(), 3u);
}
