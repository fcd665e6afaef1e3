// The bridge between engine threads and the user-interface thread: what
// waits, what does not, what is answered at once, and that shutting down
// never leaves an engine thread waiting.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/model/session_event_bridge.h"
#include "ssh/session/session_callback.h"

using namespace qvn;
using namespace std::chrono_literals;

namespace {

// The mutex is held while the handler runs, so a handler must not call Seen(): std::mutex is not
// recursive and the thread would block on itself.
class RecordingSink : public SessionEventBridge::Sink {
 public:
  bool OnSessionEvent(const SessionEvent& event) override {
    std::lock_guard<std::mutex> lock(mutex);
    seen.push_back({event.serial, event.code});
    if (handler) handler(event);
    // False tells the bridge that the window did not take the event. The event is recorded and the
    // handler has run by then in either case.
    return take;
  }
  std::vector<std::pair<uint64_t, int32_t>> Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
  }
  std::mutex mutex;
  std::vector<std::pair<uint64_t, int32_t>> seen;
  std::function<void(const SessionEvent&)> handler;
  bool take = true;
};

// Runs fn on a thread of its own (an engine thread); done() tells when it returned.
class EngineThread {
 public:
  explicit EngineThread(std::function<void()> fn) : thread_([this, fn] {
    fn();
    // Set only after fn has returned, so done() staying false means that the call inside is still
    // blocked.
    done_.store(true);
  }) {}
  // The join has no time limit, so the blocked call must have been answered before the object goes
  // out of scope. It also keeps locals declared earlier, such as the request structures, alive
  // until the thread is through with them.
  ~EngineThread() { thread_.join(); }
  bool done() const { return done_.load(); }
  // True once the thread returned within the time.
  bool WaitDone(int ms = 10000) const {
    // Polls in steps of 5 ms: the default 10000 allows 2000 rounds, and a value below 5 only
    // checks once.
    for (int i = 0; i < ms / 5 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
  }

 private:
  // Must stay declared before thread_. Members are initialized in this order, and the thread may
  // store to the flag as soon as it starts.
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

TEST(SessionEventBridge, SentEventsWaitForTheAnswerPostedOnesNever) {
  auto bridge = SessionEventBridge::Create();
  RecordingSink sink;
  bridge->Attach(&sink);
  std::atomic<int> wakes{0};
  bridge->SetWake([&] { wakes.fetch_add(1); });
  IKwConnectionParams params;
  const uint64_t serial = bridge->Connect(params);

  // Posted: returns at once, delivered by the next drain.
  params.Notify(kEventConnectionCount, kCountLocalStarted);
  params.Notify(kEventThreadEnded, kThreadEndedData);
  // Each posted event wakes the window by itself, even while an earlier one is still queued.
  EXPECT_EQ(wakes.load(), 2);
  // Notify has returned but the sink has seen nothing, since delivery happens inside Drain, on the
  // thread that calls it.
  EXPECT_TRUE(sink.Seen().empty());
  EXPECT_EQ(bridge->Drain(), 2u);

  // Sent: the engine thread waits until the drain has answered.
  IKwMessageBoxRequest box;
  // The answer is written straight into the engine side's request through the data pointer. That
  // memory stays valid because the sender is blocked until the event is answered. 6 differs from
  // the preset 2, so it can only come from here.
  sink.handler = [](const SessionEvent& e) {
    if (e.code == kEventMessageBox) reinterpret_cast<IKwMessageBoxRequest*>(e.data)->result = 6;
  };
  EngineThread engine([&] { params.Notify(kEventMessageBox, reinterpret_cast<intptr_t>(&box)); });
  ASSERT_TRUE(bridge->WaitForWork(10000));
  // Gives a Notify that wrongly fails to wait the time to return. A slow machine can at worst hide
  // such an error, never cause a false failure.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(engine.done());
  EXPECT_EQ(bridge->WaitingCount(), 1u);
  EXPECT_EQ(bridge->Drain(), 1u);
  EXPECT_TRUE(engine.WaitDone());
  EXPECT_EQ(box.result, 6);
  EXPECT_EQ(bridge->WaitingCount(), 0u);

  // Events that need nothing of the window never wait for it.
  const char16_t banner[] = u"Welcome";
  // Called on the test's own thread, which is also the one that drains, so waiting here would hang
  // the test. The drain then finds nothing, and the sink's list does not grow.
  params.Notify(kEventBanner, reinterpret_cast<intptr_t>(banner));
  params.Notify(kEventChannelClosed, 0);
  EXPECT_EQ(bridge->Drain(), 0u);
  auto seen = sink.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<uint64_t, int32_t>{serial, kEventConnectionCount}));
  EXPECT_EQ(seen[1].second, kEventThreadEnded);
  EXPECT_EQ(seen[2].second, kEventMessageBox);
  // The bridge was given the sink's bare address, so it is detached before the sink goes out of
  // scope.
  bridge->Detach();
}

TEST(SessionEventBridge, CancelAnswersAtOnceAndDropsTheOldSessionsEvents) {
  auto bridge = SessionEventBridge::Create();
  RecordingSink sink;
  bridge->Attach(&sink);
  // Two sessions share one bridge and are told apart only by their serials, so cancelling one must
  // leave the other's events alone.
  IKwConnectionParams oldParams, newParams;
  const uint64_t oldSerial = bridge->Connect(oldParams);
  const uint64_t newSerial = bridge->Connect(newParams);
  EXPECT_NE(oldSerial, newSerial);

  IKwPromptRequest prompt;
  IKwMessageBoxRequest box;  // preset 2
  IKwAgentRequest lookup;
  EngineThread a([&] { oldParams.Notify(kEventPrompt, reinterpret_cast<intptr_t>(&prompt)); });
  EngineThread b([&] { oldParams.Notify(kEventMessageBox, reinterpret_cast<intptr_t>(&box)); });
  EngineThread c([&] { oldParams.Notify(kEventAgentLookup, reinterpret_cast<intptr_t>(&lookup)); });
  // WaitForWork could return after the first event, so the count is polled until all three threads
  // are blocked, for about ten seconds at most.
  for (int i = 0; i < 2000 && bridge->WaitingCount() < 3; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(bridge->WaitingCount(), 3u);
  oldParams.Notify(kEventConnectionCount, kCountLocalStarted);  // queued, then dropped
  bridge->CancelSession(oldSerial);
  EXPECT_TRUE(a.WaitDone());
  EXPECT_TRUE(b.WaitDone());
  EXPECT_TRUE(c.WaitDone());
  // Each kind of request has its own cancel answer: the prompt is flagged, the message box ends
  // with its preset 2, and the agent lookup has a secret of length 0.
  EXPECT_EQ(prompt.cancelled, 1);
  EXPECT_EQ(box.result, 2);
  EXPECT_EQ(lookup.secretLength, 0);
  // Later events of the old session: answered at once, never shown.
  IKwPromptRequest late;
  oldParams.Notify(kEventPrompt, reinterpret_cast<intptr_t>(&late));
  EXPECT_EQ(late.cancelled, 1);
  oldParams.Notify(kEventThreadEnded, kThreadEndedData);
  newParams.Notify(kEventThreadEnded, kThreadEndedData);
  // Three posted events were raised, two by the old session and one by the new. Only the new one
  // is delivered and counted.
  EXPECT_EQ(bridge->Drain(), 1u);
  auto seen = sink.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, newSerial);
  bridge->Detach();
}

TEST(SessionEventBridge, AHandlerInANestedLoopSeesItsEventCancelled) {
  auto bridge = SessionEventBridge::Create();
  RecordingSink sink;
  bridge->Attach(&sink);
  IKwConnectionParams params;
  const uint64_t serial = bridge->Connect(params);
  // Both flags start opposite to the expected values, so a handler that never ran would fail the
  // checks.
  bool waitingBefore = false, waitingAfter = true;
  // The handler runs inside Drain, so CancelSession is called in the middle of a delivery and has
  // to work there. A handler that runs a nested loop must ask IsWaiting() again afterwards, since
  // the sender may already have gone and taken its request with it.
  sink.handler = [&](const SessionEvent& e) {
    if (e.code != kEventPrompt) return;
    waitingBefore = e.IsWaiting();
    // The dialog's event loop: the session is deleted meanwhile.
    bridge->CancelSession(serial);
    waitingAfter = e.IsWaiting();
  };
  IKwPromptRequest prompt;
  EngineThread engine([&] { params.Notify(kEventPrompt, reinterpret_cast<intptr_t>(&prompt)); });
  ASSERT_TRUE(bridge->WaitForWork(10000));
  bridge->Drain();
  EXPECT_TRUE(engine.WaitDone());
  EXPECT_TRUE(waitingBefore);
  EXPECT_FALSE(waitingAfter);
  EXPECT_EQ(prompt.cancelled, 1);

  // A sent event the window does not take gets the cancel answer.
  IKwConnectionParams second;
  bridge->Connect(second);
  // The old handler would cancel the first session again, so it is removed. Refusing the event is
  // then the only thing that can answer this prompt.
  sink.handler = nullptr;
  sink.take = false;
  IKwPromptRequest refused;
  EngineThread other([&] { second.Notify(kEventPrompt, reinterpret_cast<intptr_t>(&refused)); });
  ASSERT_TRUE(bridge->WaitForWork(10000));
  bridge->Drain();
  EXPECT_TRUE(other.WaitDone());
  EXPECT_EQ(refused.cancelled, 1);
  bridge->Detach();
}

TEST(SessionEventBridge, TheWindowGoingReleasesEveryThreadAndTheLinkOutlivesIt) {
  auto bridge = SessionEventBridge::Create();
  std::weak_ptr<SessionEventBridge> watch = bridge;
  // Held by pointer so that the sink can be destroyed in mid-test, ahead of the bridge and the
  // parameters.
  auto sink = std::make_unique<RecordingSink>();
  bridge->Attach(sink.get());
  auto params = std::make_unique<IKwConnectionParams>();
  bridge->Connect(*params);
  IKwPromptRequest prompt;
  EngineThread engine([&] { params->Notify(kEventPrompt, reinterpret_cast<intptr_t>(&prompt)); });
  ASSERT_TRUE(bridge->WaitForWork(10000));
  // Detach comes first, while the sink still exists, and by itself releases the blocked thread; no
  // drain follows.
  bridge->Detach();
  sink.reset();
  bridge.reset();  // the window's reference is gone
  EXPECT_TRUE(engine.WaitDone());
  EXPECT_EQ(prompt.cancelled, 1);
  // The session still holds the link, and through it the bridge.
  EXPECT_FALSE(watch.expired());
  IKwPromptRequest late;
  // With the window gone nobody will drain, so the prompt must be answered on the spot and the
  // posted event must not need a sink.
  params->Notify(kEventPrompt, reinterpret_cast<intptr_t>(&late));
  params->Notify(kEventConnectionCount, kCountLocalStarted);
  EXPECT_EQ(late.cancelled, 1);
  // The engine thread has returned, so nothing uses the parameters any more. Their link is the
  // last reference, and the bridge expiring with them shows that no cycle keeps it alive.
  params.reset();
  EXPECT_TRUE(watch.expired());
}

TEST(SessionEventBridge, ManyEngineThreadsAtOnce) {
  auto bridge = SessionEventBridge::Create();
  RecordingSink sink;
  std::atomic<int> boxes{0};
  sink.handler = [&](const SessionEvent& e) {
    if (e.code == kEventMessageBox) {
      reinterpret_cast<IKwMessageBoxRequest*>(e.data)->result = 1;
      boxes.fetch_add(1);
    }
  };
  bridge->Attach(&sink);
  // All five threads notify through this one object, so Notify has to stand concurrent calls.
  IKwConnectionParams params;
  bridge->Connect(params);
  constexpr int kRelays = 4, kCounts = 500, kBoxes = 50;
  std::vector<std::unique_ptr<EngineThread>> threads;
  for (int r = 0; r < kRelays; ++r) {
    threads.push_back(std::make_unique<EngineThread>([&] {
      for (int i = 0; i < kCounts; ++i) params.Notify(kEventConnectionCount, i % 2 ? kCountLocalEnded : kCountLocalStarted);
    }));
  }
  threads.push_back(std::make_unique<EngineThread>([&] {
    for (int i = 0; i < kBoxes; ++i) {
      IKwMessageBoxRequest box;
      params.Notify(kEventMessageBox, reinterpret_cast<intptr_t>(&box));
      EXPECT_EQ(box.result, 1);
    }
  }));
  // 4 threads with 500 counts each plus 50 boxes make 2050 events; a single lost one keeps the
  // loop going until the deadline.
  const size_t expected = kRelays * kCounts + kBoxes;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (sink.Seen().size() < expected && std::chrono::steady_clock::now() < deadline) {
    // The short wait lets the deadline be checked again even when no event arrives.
    bridge->WaitForWork(20);
    bridge->Drain();
  }
  EXPECT_EQ(sink.Seen().size(), expected);
  EXPECT_EQ(boxes.load(), kBoxes);
  // Reaching the full count means that every box was answered, so the threads can finish without
  // another drain.
  for (auto& t : threads) EXPECT_TRUE(t->WaitDone());
  bridge->Detach();
}
