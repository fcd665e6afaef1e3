// The local SOCKS server's request reader, fed through a socket pair.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include "forward_rig.h"
#include "platform/socket_io.h"
#include "ssh/forward/socks_server.h"

using namespace qvn;
using namespace qvn::test;

namespace {

struct Pair {
  std::shared_ptr<SharedSocket> server, client;
  Pair() {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    server = SharedSocket::Adopt(fds[0]);
    client = SharedSocket::Adopt(fds[1]);
  }
};

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

}  // namespace

TEST(SocksServer, RequestsGiveTheirDestinationOrFail) {
  const std::string longUser(1100, 'u');
  struct Case {
    const char* name;
    std::string request;
    bool ok;
    std::string host;
    int port;
    int version;
    std::string serverSends;  // what the reader answers itself
  };
  const Case cases[] = {
      {"4 address", B({4, 1, 0, 80, 10, 0, 0, 1}) + "id" + B({0}), true, "10.0.0.1", 80, 4, ""},
      {"4 empty id", B({4, 1, 1, 187, 192, 168, 1, 2, 0}), true, "192.168.1.2", 443, 4, ""},
      {"4a name", B({4, 1, 0, 22, 0, 0, 0, 9, 0}) + "host.example" + B({0}), true, "host.example", 22, 4, ""},
      {"4 address 0.0.0.0", B({4, 1, 0, 80, 0, 0, 0, 0, 0}), false, "", 0, 4, ""},
      {"4a empty name", B({4, 1, 0, 80, 0, 0, 0, 1, 0, 0}), false, "", 0, 4, ""},
      {"4 bind command", B({4, 2, 0, 80, 10, 0, 0, 1, 0}), false, "", 0, 4, ""},
      {"4 user id past the limit", B({4, 1, 0, 80, 10, 0, 0, 1}) + longUser + B({0}), false, "", 0, 4, ""},
      {"5 address", B({5, 1, 0, 5, 1, 0, 1, 10, 1, 2, 3, 0x1F, 0x90}), true, "10.1.2.3", 8080, 5, B({5, 0})},
      {"5 name", B({5, 2, 2, 0, 5, 1, 0, 3, 4}) + "host" + B({0, 80}), true, "host", 80, 5, B({5, 0})},
      {"5 name with a zero byte inside", B({5, 1, 0, 5, 1, 0, 3, 14}) + std::string("intranet\0.evil", 14) + B({0, 80}),
       false, "", 0, 5, B({5, 0})},
      {"5 IPv6", B({5, 1, 0, 5, 1, 0, 4}) + std::string(16, '\1') + B({0, 80}), false, "", 0, 5, B({5, 0})},
      {"5 unknown type", B({5, 1, 0, 5, 1, 0, 9, 1, 2}), false, "", 0, 5, B({5, 0})},
      {"5 user name only", B({5, 1, 2}), false, "", 0, 5, B({5, 0xFF})},
      {"5 no methods", B({5, 0}), false, "", 0, 5, ""},
      {"5 UDP command", B({5, 1, 0, 5, 3, 0, 1, 1, 2, 3, 4, 0, 80}), false, "", 0, 5, B({5, 0})},
      {"5 other version in the request", B({5, 1, 0, 4, 1, 0, 1, 1, 2, 3, 4, 0, 80}), false, "", 0, 5, B({5, 0})},
      {"unknown version", B({6, 1}), false, "", 0, 0, ""},
  };
  // Each request read as it comes, and read after the accept thread's
  // look at what is there already (which may answer a SOCKS 5 greeting):
  // the same outcome and the same bytes to the client either way.
  for (bool early : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (early ? ", all there at accept" : ""));
      Pair p;
      bool greeted = false;
      std::thread writer;
      if (early) {
        ASSERT_TRUE(SendAll(*p.client, c.request.data(), c.request.size(), Deadline::AfterMs(5000)).ok());
        greeted = AnswerSocks5GreetingAtOnce(*p.server);
      } else {
        writer = std::thread([&] { SendAll(*p.client, c.request.data(), c.request.size(), Deadline::AfterMs(5000)); });
      }
      IKwSocksRequest request;
      bool ok = ReadSocksRequest(*p.server, request, 2000, greeted);
      if (writer.joinable()) writer.join();
      EXPECT_EQ(ok, c.ok);
      EXPECT_EQ(request.version, c.version);
      if (c.ok) {
        EXPECT_EQ(request.host, c.host);
        EXPECT_EQ(request.port, c.port);
      }
      shutdown(p.server->fd(), SHUT_WR);
      EXPECT_EQ(ReadBytes(*p.client, 64, 2000), c.serverSends);
    }
  }
  // Nothing there yet, or only part of a greeting: nothing is taken, and
  // the reader later gets all of it.
  const std::string connect = B({5, 1, 0, 1, 10, 0, 0, 1, 0, 22});
  const std::pair<std::string, std::string> splits[] = {
      {"", B({5, 1, 0}) + connect}, {B({5}), B({1, 0}) + connect}, {B({5, 3, 0, 1}), B({2}) + connect}};
  for (const auto& [first, rest] : splits) {
    SCOPED_TRACE(first.size());
    Pair p;
    ASSERT_TRUE(first.empty() || SendBytes(*p.client, first));
    EXPECT_FALSE(AnswerSocks5GreetingAtOnce(*p.server));
    ASSERT_TRUE(SendBytes(*p.client, rest));
    IKwSocksRequest request;
    EXPECT_TRUE(ReadSocksRequest(*p.server, request, 2000));
    EXPECT_EQ(request.host, "10.0.0.1");
  }
}

// Each read waits at most the given time; a request split into many
// segments is still read whole, and nothing past it is taken.
TEST(SocksServer, WaitsAreBoundedAndNothingPastTheRequestIsRead) {
  {
    Pair p;
    ASSERT_TRUE(SendBytes(*p.client, B({5, 1})));  // the method byte never comes
    IKwSocksRequest request;
    EXPECT_FALSE(ReadSocksRequest(*p.server, request, 200));
  }
  Pair p;
  const std::string request = B({4, 1, 0, 80, 0, 0, 0, 1}) + "me" + B({0}) + "name.example" + B({0});
  std::thread writer([&] {
    for (char ch : request) {
      SendAll(*p.client, &ch, 1, Deadline::AfterMs(5000));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    SendBytes(*p.client, "early data");
  });
  IKwSocksRequest parsed;
  EXPECT_TRUE(ReadSocksRequest(*p.server, parsed, 2000));
  writer.join();
  EXPECT_EQ(parsed.host, "name.example");
  EXPECT_EQ(ReadBytes(*p.server, 10, 2000), "early data");
}
