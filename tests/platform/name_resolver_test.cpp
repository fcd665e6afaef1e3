/*
 * Checks address parsing, a real lookup of localhost, and how a lookup ends when the name is
 * unknown, the caller stops it or its deadline passes. The last three use a fake lookup that hangs
 * until released, so no name server is involved.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <future>

#include "platform/name_resolver.h"
#include "platform/win_error.h"

using namespace qvn;
using namespace std::chrono_literals;

TEST(NameResolver, DottedAddressesParseAsInetAddrDoes) {
  struct Case {
    const char* text;
    bool dotted;
    const char* formatted;
  } cases[] = {
      {"127.0.0.1", true, "127.0.0.1"},
      {"10.1.5.7", true, "10.1.5.7"},
      {"255.255.255.255", true, "255.255.255.255"},
      {"0.0.0.0", true, "0.0.0.0"},
      {"127.1", true, "127.0.0.1"},
      {"0x7f.0.0.1", true, "127.0.0.1"},
      {"gw.example", false, nullptr},
      {"1.2.3.4.5", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    uint32_t a = 0;
    EXPECT_EQ(ParseIPv4Address(c.text, &a), c.dotted) << c.text;
    if (c.dotted) {
      EXPECT_EQ(FormatIPv4Address(a), c.formatted) << c.text;
    }
  }
}

TEST(NameResolver, LocalhostResolves) {
  uint32_t a = 0;
  ASSERT_EQ(ResolveHostIPv4("localhost", nullptr, &a), ResolveStatus::kFound);
  EXPECT_EQ(FormatIPv4Address(a), "127.0.0.1");
}

TEST(NameResolver, StopEndsAHangingLookupAndNotFoundSetsTheWinsockCode) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The shared future is captured by value, so a helper left behind by a stopped or timed-out
  // lookup still owns what it waits on.
  SetHostLookupForTesting([released](const std::string& name, uint32_t* address) {
    if (name == "missing.test") return EAI_NONAME;
    // Longer than the 10 seconds allowed below, so a stop that does not work fails the test
    // instead of finishing by itself.
    released.wait_for(20s);
    *address = htonl(0x7f000001);
    return 0;
  });
  uint32_t a = 0;
  EXPECT_EQ(ResolveHostIPv4("missing.test", nullptr, &a), ResolveStatus::kNotFound);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

  PollEvent stop;
  auto lookup = std::async(std::launch::async, [&] { return ResolveHostIPv4("slow.test", &stop, &a); });
  // Gives the lookup time to start, so that the stop meets one already hanging.
  std::this_thread::sleep_for(50ms);
  stop.Set();
  ASSERT_EQ(lookup.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(lookup.get(), ResolveStatus::kStopped);
  EXPECT_EQ(ResolveHostIPv4("slow.test", nullptr, &a, Deadline::AfterMs(50)),
            ResolveStatus::kTimedOut);
  release.set_value();  // the abandoned helpers finish on their own state
  SetHostLookupForTesting(nullptr);
}
