// The channel record's delivery to a slow local socket: never blocking, no
// byte lost or reordered, the window given back only for delivered bytes,
// and the list's numbering.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "forward_rig.h"
#include "ssh/connection/ssh2_channel.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// The channel's local socket: one end of a pair with a small send buffer;
// *reader gets the local client's end.
void AttachSlowClient(IKwSsh2Channel& channel, std::shared_ptr<SharedSocket>* reader) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  int small = 4096;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
  channel.localSocket = SharedSocket::Adopt(fds[0]);
  *reader = SharedSocket::Adopt(fds[1]);
}

}  // namespace

TEST(Ssh2Channel, SlowSocketQueuesWithinTheWindowAndLosesNothing) {
  IKwSsh2ChannelList list;
  auto channel = list.CreateChannel();
  ASSERT_TRUE(channel);
  std::shared_ptr<SharedSocket> reader;
  ASSERT_NO_FATAL_FAILURE(AttachSlowClient(*channel, &reader));

  // The whole window at once: taken without blocking, most of it queued.
  const std::string data = PatternBytes(kChannelWindowSize, 1);
  ASSERT_TRUE(channel->TakeGatewayData(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size())));
  EXPECT_TRUE(channel->HasQueuedData());
  EXPECT_EQ(channel->localWindowLeft.load(), 0u);
  // Nothing more fits until the gateway is given window back.
  EXPECT_FALSE(channel->TakeGatewayData(reinterpret_cast<const uint8_t*>("x"), 1));
  EXPECT_EQ(channel->TakeWindowCredit(), 0u);

  std::string received;
  std::thread consumer([&] { received = ReadBytes(*reader, data.size(), 20000); });
  uint64_t credited = 0;
  for (int i = 0; i < 100000 && channel->HasQueuedData(); ++i) {
    ASSERT_TRUE(channel->FlushQueue());
    credited += channel->TakeWindowCredit();
    std::this_thread::yield();
  }
  consumer.join();
  credited += channel->TakeWindowCredit();
  EXPECT_EQ(received, data);
  // Given back in large steps; what stays below one step waits for more.
  EXPECT_GT(credited, uint64_t(kChannelWindowSize - kChannelWindowAdjustAt));
  EXPECT_EQ(channel->localWindowLeft.load(), credited);

  // A local socket that is gone: the data is dropped, the failure reported.
  reader->Shutdown();
  reader.reset();
  ASSERT_TRUE(channel->TakeGatewayData(reinterpret_cast<const uint8_t*>("abc"), 3));
  EXPECT_TRUE(channel->LocalWriteFailed());
}

TEST(Ssh2Channel, ListNumbersFromOneAndFindsByNumber) {
  IKwSsh2ChannelList list;
  auto a = list.CreateChannel();
  auto b = list.CreateChannel();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->localId, 1u);
  EXPECT_EQ(b->localId, 2u);
  EXPECT_EQ(list.FindChannel(2), b);
  list.RemoveChannel(1);
  EXPECT_EQ(list.FindChannel(1), nullptr);
  EXPECT_EQ(list.Count(), 1u);
  // The record lives on while its holder keeps it.
  EXPECT_EQ(a->localId, 1u);
}

// The gateway's end of stream reaches the local client only after every
// byte that waited in the queue, whichever thread asks first.
TEST(Ssh2Channel, EndOfStreamFollowsTheQueuedData) {
  IKwSsh2ChannelList list;
  auto channel = list.CreateChannel();
  ASSERT_TRUE(channel);
  std::shared_ptr<SharedSocket> reader;
  ASSERT_NO_FATAL_FAILURE(AttachSlowClient(*channel, &reader));

  const std::string data = PatternBytes(200000, 3);
  ASSERT_TRUE(channel->TakeGatewayData(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size())));
  ASSERT_TRUE(channel->HasQueuedData());
  EXPECT_FALSE(channel->ShutDownLocalWriteWhenDrained());

  std::string got;
  char buffer[65536];
  bool shut = false;
  for (int i = 0; i < 100000; ++i) {
    ssize_t n = ::recv(reader->fd(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n > 0) got.append(buffer, size_t(n));
    if (n == 0) break;
    ASSERT_TRUE(channel->FlushQueue());
    if (!shut) shut = channel->ShutDownLocalWriteWhenDrained();
    if (n < 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  EXPECT_TRUE(shut);
  EXPECT_EQ(got, data);
  EXPECT_TRUE(channel->ShutDownLocalWriteWhenDrained());
}
