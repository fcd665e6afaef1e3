// The small engine helpers: one-shot MD5, the decimal prefix of a text, the
// engine's own TCP connects and the local address text.

#include <gtest/gtest.h>

#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "peers/echo_server.h"
#include "platform/name_resolver.h"
#include "platform/poll_event.h"
#include "platform/win_error.h"
#include "ssh/codec/decimal_prefix.h"
#include "ssh/link/local_address.h"
#include "ssh/crypto/md5_digest.h"
#include "ssh/link/tcp_connect.h"
#include "support/free_port.h"
#include "support/hex_text.h"

using namespace qvn;
using namespace qvn::test;

TEST(Md5Digest, KnownAnswers) {
  struct Case {
    std::string data;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
  };
  for (const Case& c : cases) {
    uint8_t out[16];
    ComputeMd5Digest(out, c.data.data(), c.data.size());
    EXPECT_EQ(ToHex(out, sizeof(out)), c.hex) << c.data;
  }
  uint8_t out[16];
  ComputeMd5Digest(out, nullptr, 5);  // no data: the digest of nothing
  EXPECT_EQ(out[0], 0xd4);
}

TEST(DecimalPrefix, DigitsUpToTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    bool parsed;
    uint64_t value;
    size_t stop;  // offset of the result
  } cases[] = {
      {"2.0", true, 2, 1},
      {"1.99", true, 1, 1},
      {"199", true, 199, 3},
      {"", true, 0, 0},
      {".5", false, 0, 0},
      {"x", false, 0, 0},
      {"000000000000042-", true, 42, 15},  // 15 digits
      {"123456789012345", true, 123456789012345, 15},
      {"1234567890123456", false, 0, 0},  // 16 digits
      {"1234567890123456.0", false, 0, 0},
  };
  for (const Case& c : cases) {
    uint64_t value = 777;
    const char* end = ParseDecimalPrefix(c.text, &value);
    if (!c.parsed) {
      EXPECT_EQ(end, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(end, nullptr) << c.text;
    EXPECT_EQ(end, c.text + c.stop) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(ParseDecimalPrefix(nullptr, nullptr), nullptr);
}

TEST(TcpConnect, ReachesAddressesAndNamesAndRefusesTheNullAddress) {
  EchoServer echo;
  for (const char* host : {"127.0.0.1", "localhost"}) {
    auto s = ConnectTcpHost(host, uint16_t(echo.port()));
    ASSERT_TRUE(s) << host;
    IKwByteString local;
    ASSERT_TRUE(GetLocalAddressText(local, *s));
    EXPECT_STREQ(local.GetString(), "127.0.0.1");
  }
  EXPECT_FALSE(ConnectTcpHost("0.0.0.0", uint16_t(echo.port())));
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  // A name that stands for 0.0.0.0 as well (a connect would reach this machine).
  SetHostLookupForTesting([](const std::string&, uint32_t* address) {
    *address = 0;
    return 0;
  });
  EXPECT_FALSE(ConnectTcpHost("any.test", uint16_t(echo.port())));
  EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
  SetHostLookupForTesting(nullptr);
  RefusingPort refused;
  EXPECT_FALSE(ConnectTcpHost("127.0.0.1", uint16_t(refused.port())));
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  EXPECT_FALSE(ConnectTcpHost("", 22));
  EXPECT_FALSE(ConnectTcpHost(nullptr, 22));
}

TEST(TcpConnect, AStopEndsTheAttempt) {
  // 192.0.2.1 (TEST-NET-1) is never answered: without the stop the attempt
  // would last until its deadline.
  PollEvent stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop.Set();
  });
  auto started = std::chrono::steady_clock::now();
  auto s = ConnectTcpHost("192.0.2.1", 9, &stop, Deadline::AfterMs(60000));
  stopper.join();
  EXPECT_FALSE(s);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
  // A stop set before the call refuses at once.
  EchoServer echo;
  EXPECT_FALSE(ConnectTcpHost("127.0.0.1", uint16_t(echo.port()), &stop));
}

TEST(LocalAddress, ReverseNameReplacesOnlyDottedAddressesWithDottedNames) {
  struct Case {
    const char* text;
  } unchanged[] = {{""}, {"not an address"}, {"256.1.1.1"}};
  for (const Case& c : unchanged) {
    IKwByteString text(c.text);
    EXPECT_FALSE(ReplaceWithReverseDnsName(text)) << c.text;
    EXPECT_STREQ(text.GetString(), c.text);
  }
  // What the look-up answers, and a look-up that never answers: the
  // deadline or the stop ends the wait and the address stays.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  auto gate = std::make_shared<Gate>();
  SetAddressNameLookupForTesting([gate](uint32_t address, std::string* name) {
    switch (ntohl(address) & 0xFF) {
      case 1: *name = "gw.example.test"; return 0;
      case 2: *name = "nodots"; return 0;
      case 3: return EAI_NONAME;
      default: {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        return EAI_AGAIN;
      }
    }
  });
  PollEvent stopped;
  stopped.Set();
  struct Answer {
    const char* address;
    const PollEvent* stop;
    int64_t deadlineMs;
    const char* text;
  } answers[] = {
      {"10.0.0.1", nullptr, 10000, "gw.example.test"},
      {"10.0.0.2", nullptr, 10000, "10.0.0.2"},
      {"10.0.0.3", nullptr, 10000, "10.0.0.3"},
      {"10.0.0.4", nullptr, 200, "10.0.0.4"},
      {"10.0.0.5", &stopped, 600000, "10.0.0.5"},
  };
  for (const Answer& a : answers) {
    IKwByteString text(a.address);
    EXPECT_EQ(ReplaceWithReverseDnsName(text, a.stop, Deadline::AfterMs(a.deadlineMs)),
              std::string(a.text) != a.address)
        << a.address;
    EXPECT_STREQ(text.GetString(), a.text);
  }
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  SetAddressNameLookupForTesting(nullptr);

  // Whatever this machine calls 127.0.0.1, the text is either that name
  // with a dot in it or unchanged.
  IKwByteString loopback("127.0.0.1");
  if (ReplaceWithReverseDnsName(loopback))
    EXPECT_NE(std::string(loopback.GetString()).find('.'), std::string::npos);
  else
    EXPECT_STREQ(loopback.GetString(), "127.0.0.1");
}
