// Our own client against the server role of our own key exchange, over a
// socket pair: for every method x host-key type x compression, every
// cipher x MAC runs the first exchange, the "ssh-userauth" service accept
// and echoed data of awkward sizes under the new keys, then a re-key that
// the client starts, more data, and the server's request that the client
// must read and answer under the keys of the re-key. The session
// identifier stays that of the first exchange on both sides.
//
// One test case per (method, host key, compression), so ctest runs them in
// parallel; each walks its cipher x MAC pairs.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kex_test_client.h"
#include "kex_test_names.h"
#include "kex_test_server.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/transport/ssh2_message_numbers.h"

using namespace qvn;
using namespace qvn::test;

namespace {

constexpr uint8_t kEchoMessage = 200;  // local-extension range: the test server echoes it

// Sends data of each size in an echo message and checks what comes back.
bool EchoSizes(KexTestEngine& engine, uint8_t seed, std::string* why) {
  for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(255), size_t(4096),
                      size_t(32768)}) {
    std::string payload(1, char(kEchoMessage));
    for (size_t i = 0; i < size; ++i) payload += char(uint8_t(seed + i * 7 + (i >> 8)));
    if (!engine.SendPayload(reinterpret_cast<const uint8_t*>(payload.data()), payload.size())) {
      *why = "cannot send " + std::to_string(size) + " bytes";
      return false;
    }
    const uint8_t* reply = nullptr;
    int32_t n = 0;
    if (!engine.SendAndWait(nullptr, {kEchoMessage}, &reply, &n)) {
      *why = "no echo of " + std::to_string(size) + " bytes";
      return false;
    }
    if (std::string(reinterpret_cast<const char*>(reply), size_t(n)) != payload) {
      *why = "the echo of " + std::to_string(size) + " bytes differs";
      return false;
    }
  }
  return true;
}

// Our KEXINIT first, then the exchange over the server's answer.
bool ClientStartedRekey(KexTestEngine& engine) {
  if (!engine.SendKexInit(*engine.prefs)) return false;
  const uint8_t* reply = nullptr;
  int32_t n = 0;
  return engine.SendAndWait(nullptr, {kMsgKexInit}, &reply, &n) && engine.RunKeyExchange(reply, n);
}

struct Combination {
  std::string kex, hostKey, cipher, mac, compression;
};

void RunCombination(KexTestHostKeys& keys, const Combination& c) {
  SCOPED_TRACE(c.kex + " " + c.hostKey + " " + c.cipher + " " + c.mac + " " + c.compression);
  KexTestServerOptions options;
  options.kex = c.kex;
  options.hostKey = c.hostKey;
  options.cipher = c.cipher;
  options.mac = c.mac;
  options.compression = c.compression;
  KexTestServer server(keys, options);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto ours = SharedSocket::Adopt(fds[0]), theirs = SharedSocket::Adopt(fds[1]);
  KexTestServerRecord record;
  std::thread serving([&] { record = server.Serve(theirs); });
  struct Join {
    std::shared_ptr<SharedSocket> s;
    std::thread& t;
    ~Join() {
      s->Shutdown();
      if (t.joinable()) t.join();
    }
  } join{ours, serving};

  KexTestClient client;
  client.Prefer("KeyExchange", c.kex);
  client.Prefer("HostKeyType", c.hostKey);
  client.Prefer("Cipher", c.cipher);
  client.Prefer("MAC", c.mac);
  client.Prefer("Compression", c.compression);
  ASSERT_TRUE(client.ConnectOver(ours)) << server.Describe();
  ASSERT_TRUE(client.KeyExchange()) << client.Describe() << "; server: " << server.Describe();
  KexTestEngine& engine = client.engine();
  ASSERT_TRUE(engine.hostKey);
  EXPECT_STREQ(engine.hostKey->GetName(), c.hostKey.c_str());
  for (const IKwSsh2DirectionKeys* keys : {&engine.Outgoing(), &engine.Incoming()}) {
    ASSERT_TRUE(keys->cipher && keys->mac);
    EXPECT_STREQ(keys->cipher->GetName(), c.cipher.c_str());
    EXPECT_STREQ(keys->mac->GetName(), c.mac.c_str());
    EXPECT_EQ(keys->compression != nullptr, c.compression == "zlib");
  }
  std::string sessionId(engine.sessionId.GetString(), size_t(engine.sessionId.length));
  ASSERT_EQ(sessionId.size(), 20u);

  ASSERT_TRUE(client.RequestService("ssh-userauth")) << client.Describe() << "; server: " << server.Describe();
  std::string why;
  ASSERT_TRUE(EchoSizes(engine, 1, &why)) << why << "; " << client.Describe() << "; server: " << server.Describe();
  ASSERT_TRUE(ClientStartedRekey(engine)) << client.Describe() << "; server: " << server.Describe();
  EXPECT_EQ(engine.kexRuns, 1);
  ASSERT_TRUE(EchoSizes(engine, 2, &why)) << why << "; " << client.Describe() << "; server: " << server.Describe();
  // The echo round trips behind it show that the client answered the
  // server's request, which came right after the re-key.
  ASSERT_TRUE(server.WaitFor([](const KexTestServerRecord& r) { return r.probeAnswered; }, 10000))
      << server.Describe();
  EXPECT_EQ(std::string(engine.sessionId.GetString(), size_t(engine.sessionId.length)), sessionId);

  engine.Close();
  serving.join();
  EXPECT_EQ(record.exchanges, 2);
  EXPECT_EQ(record.clientRekeys, 1);
  EXPECT_EQ(record.echoed, 16);
  EXPECT_EQ(record.services, std::vector<std::string>{"ssh-userauth"});
  EXPECT_EQ(record.sessionId, sessionId);
  EXPECT_TRUE(record.failure.empty()) << record.failure;
  EXPECT_TRUE(record.transportErrors.empty()) << server.Describe();
  EXPECT_TRUE(client.Errors().empty()) << client.Describe();
}

using Case = std::tuple<std::string, std::string, std::string>;

}  // namespace

class ServerKexLoop : public testing::TestWithParam<Case> {};

TEST_P(ServerKexLoop, EveryCipherAndMacThroughAClientStartedRekey) {
  auto [kex, hostKey, compression] = GetParam();
  KexTestHostKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(&error)) << error;
  int combinations = 0;
  for (const std::string& cipher : AlgorithmGroupNames(kAlgorithmGroupCipher)) {
    for (const std::string& mac : AlgorithmGroupNames(kAlgorithmGroupMac)) {
      RunCombination(keys, {kex, hostKey, cipher, mac, compression});
      ++combinations;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(combinations, 11 * 6);
}

INSTANTIATE_TEST_SUITE_P(Kex, ServerKexLoop,
                         testing::Combine(testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupKeyExchange)),
                                          testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupHostKey)),
                                          testing::Values("none", "zlib")),
                         [](const auto& info) {
                           return TestCaseName(std::get<0>(info.param) + "_" + std::get<1>(info.param) + "_" +
                                           std::get<2>(info.param));
                         });
