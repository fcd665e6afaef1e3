#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/poll_event.h"
#include "platform/sync_event.h"
#include "platform/thread.h"

using namespace qvn;
using namespace std::chrono_literals;

TEST(Event, ManualAndAutoResetSemantics) {
  struct Case {
    Event::Reset kind;
    bool secondWaitPasses;
  } cases[] = {{Event::Reset::kManual, true}, {Event::Reset::kAuto, false}};
  for (const auto& c : cases) {
    Event e(c.kind);
    EXPECT_FALSE(e.Wait(0));
    e.Set();
    e.Set();  // a second Set before a wait counts once
    EXPECT_TRUE(e.Wait(0));
    EXPECT_EQ(e.Wait(0), c.secondWaitPasses);
    e.ResetEvent();
    EXPECT_FALSE(e.Wait(10));
  }
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait) {
  Event e(Event::Reset::kAuto);
  std::thread t([&] {
    std::this_thread::sleep_for(50ms);
    e.Set();
  });
  EXPECT_TRUE(e.Wait(kInfinite));
  t.join();
}

TEST(Event, WaitForAnyGivesTheSignalledOneAndConsumesAutoReset) {
  Event window(Event::Reset::kAuto);
  Event closed(Event::Reset::kManual);
  EXPECT_EQ(WaitForAnyEvent({&window, &closed}, 20), -1);

  window.Set();
  EXPECT_EQ(WaitForAnyEvent({&window, &closed}, 0), 0);
  EXPECT_EQ(WaitForAnyEvent({&window, &closed}, 0), -1);  // consumed

  // A waiter blocked on both is woken by the second one, set from elsewhere.
  std::atomic<int> got{-2};
  std::thread waiter([&] { got = WaitForAnyEvent({&window, &closed}, kInfinite); });
  std::this_thread::sleep_for(50ms);
  closed.Set();
  waiter.join();
  EXPECT_EQ(got.load(), 1);
  EXPECT_EQ(WaitForAnyEvent({&window, &closed}, 0), 1);  // manual: still set
}

TEST(Event, ManyWaitersOnManyEventsLoseNoSignal) {
  // Each round: 4 threads wait on both events; one Set of the manual event
  // must release all of them, however the Set races with their set-up.
  for (int round = 0; round < 50; ++round) {
    Event a(Event::Reset::kAuto), b(Event::Reset::kManual);
    std::atomic<int> released{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i) {
      ts.emplace_back([&] {
        if (WaitForAnyEvent({&a, &b}, 10000) == 1) ++released;
      });
    }
    b.Set();
    for (auto& t : ts) t.join();
    EXPECT_EQ(released.load(), 4);
  }
}

TEST(PollEvent, StaysSetUntilReset) {
  PollEvent e;
  ASSERT_TRUE(e.valid());
  EXPECT_FALSE(e.IsSet());
  e.Set();
  e.Set();
  EXPECT_TRUE(e.Wait(Deadline::AfterMs(0)));
  EXPECT_TRUE(e.IsSet());
  e.Reset();
  EXPECT_FALSE(e.Wait(Deadline::AfterMs(10)));
}

TEST(Thread, TimedJoinReportsARunningThreadAndJoinsAnEndedOne) {
  Event release;
  Thread t;
  ASSERT_TRUE(t.Start([&] { release.Wait(); }));
  EXPECT_TRUE(t.IsStarted());
  EXPECT_FALSE(t.Join(50));
  EXPECT_FALSE(t.HasEnded());
  release.Set();
  EXPECT_TRUE(t.Join(10000));
  EXPECT_TRUE(t.HasEnded());
  EXPECT_TRUE(t.Join(0));  // again, after the end
  EXPECT_FALSE(t.Start([] {}));  // one thread per object
}

TEST(Thread, DestroyingAnUnfinishedThreadLeavesItsSharedStateAlive) {
  // What the body owns outlives the Thread object; the body finishes with
  // it after the owner gave up.
  auto gate = std::make_shared<Event>();
  auto finished = std::make_shared<Event>();
  auto data = std::make_shared<std::atomic<int>>(1);
  std::weak_ptr<std::atomic<int>> watch = data;
  {
    Thread t;
    ASSERT_TRUE(t.Start([gate, finished, data] {
      gate->Wait();
      data->store(2);
      finished->Set();
    }));
    EXPECT_FALSE(t.Join(20));
  }
  data.reset();
  EXPECT_FALSE(watch.expired());  // still held by the running body
  gate->Set();
  ASSERT_TRUE(finished->Wait(10000));
  for (int i = 0; i < 1000 && !watch.expired(); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(watch.expired());  // released when the body ended
}
