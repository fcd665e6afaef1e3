// Every key exchange x host-key type x cipher x MAC (x compression where the
// peer has it) against real servers: OpenSSH's sshd for everything it still
// offers, paramiko for the rest and for "zlib". Each combination runs the
// first exchange, checks what was negotiated, goes through the
// "ssh-userauth" service accept and a password login, and then echoes data
// through a channel while the server forces key re-exchanges; every byte
// that comes back is checked.
//
// One test case per server and (key exchange, host key[, compression]), so
// ctest runs them in parallel; each walks its cipher x MAC pairs.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kex_test_client.h"
#include "kex_test_names.h"
#include "peers/echo_server.h"
#include "peers/paramiko_peer.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"
#include "ssh/algorithms/ssh2_host_key.h"

using namespace qvn;
using namespace qvn::test;

namespace {

const std::set<std::string> kSshdCiphers = {"aes128-cbc", "aes128-ctr", "3des-cbc", "aes192-ctr",
                                            "aes256-ctr", "aes192-cbc", "aes256-cbc"};
const std::set<std::string> kSshdMacs = {"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96"};

struct Combination {
  std::string cipher, mac;
};

// The bytes echoed after the first exchange: enough for several re-keys at
// the limits below.
constexpr size_t kEchoBytes = 48 * 1024;
constexpr long long kRekeyBytes = 12 * 1024;

// One whole connection; failures name the combination.
void RunCombination(int port, const std::string& kex, const std::string& hostKey, const Combination& c,
                    const std::string& compression, const std::string& user, const std::string& password,
                    int echoPort, bool expectRekeys) {
  SCOPED_TRACE(kex + " " + hostKey + " " + c.cipher + " " + c.mac + " " + compression);
  KexTestClient client;
  client.Prefer("KeyExchange", kex);
  client.Prefer("HostKeyType", hostKey);
  client.Prefer("Cipher", c.cipher);
  client.Prefer("MAC", c.mac);
  client.Prefer("Compression", compression);
  ASSERT_TRUE(client.Connect(port));
  ASSERT_TRUE(client.KeyExchange()) << client.Describe();

  KexTestEngine& engine = client.engine();
  ASSERT_TRUE(engine.hostKey);
  EXPECT_STREQ(engine.hostKey->GetName(), hostKey.c_str());
  for (const IKwSsh2DirectionKeys* keys : {&engine.Outgoing(), &engine.Incoming()}) {
    ASSERT_TRUE(keys->cipher && keys->mac);
    EXPECT_STREQ(keys->cipher->GetName(), c.cipher.c_str());
    EXPECT_STREQ(keys->mac->GetName(), c.mac.c_str());
    EXPECT_EQ(keys->compression != nullptr, compression == "zlib");
  }
  ASSERT_EQ(engine.sessionId.length, 20);
  std::string sessionId(engine.sessionId.GetString(), 20);

  if (user.empty()) {
    // No account to log in with: the service accept is as far as it goes.
    ASSERT_TRUE(client.RequestService("ssh-userauth")) << client.Describe();
    return;
  }
  ASSERT_TRUE(client.LoginWithPassword(user, password)) << client.Describe();
  ASSERT_TRUE(client.OpenDirectChannel(echoPort)) << client.Describe();
  std::string why;
  ASSERT_TRUE(client.EchoThroughChannel(kEchoBytes, 4000, &why)) << why << "; " << client.Describe();
  if (expectRekeys) {
    EXPECT_GE(engine.kexRuns, 1);
  }
  EXPECT_EQ(std::string(engine.sessionId.GetString(), size_t(engine.sessionId.length)), sessionId);
  EXPECT_TRUE(client.Errors().empty()) << client.Describe();
}

using KexAndHostKey = std::tuple<std::string, std::string>;

}  // namespace

class SshdKexMatrix : public testing::TestWithParam<KexAndHostKey> {};

TEST_P(SshdKexMatrix, EveryCipherAndMacThroughReKeys) {
  auto [kex, hostKey] = GetParam();
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["RekeyLimit"] = std::to_string(kRekeyBytes);
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EchoServer echo;
  // The login needs the test account, which only root can make.
  auto account = EnsureTestAccount();
  std::string user = account ? account->name : "", password = account ? account->password : "";

  int combinations = 0;
  for (const std::string& cipher : AlgorithmGroupNames(kAlgorithmGroupCipher)) {
    if (!kSshdCiphers.count(cipher)) continue;
    for (const std::string& mac : AlgorithmGroupNames(kAlgorithmGroupMac)) {
      if (!kSshdMacs.count(mac)) continue;
      RunCombination(sshd.port(), kex, hostKey, {cipher, mac}, "none", user, password, echo.port(), true);
      ++combinations;
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(combinations, 28);
  if (!account) GTEST_SKIP() << "not root: no login, no data, no re-keys";
}

INSTANTIATE_TEST_SUITE_P(Kex, SshdKexMatrix,
                         testing::Combine(testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupKeyExchange)),
                                          testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupHostKey))),
                         [](const auto& info) {
                           return TestCaseName(std::get<0>(info.param) + "_" + std::get<1>(info.param));
                         });

using KexHostKeyCompression = std::tuple<std::string, std::string, std::string>;

class ParamikoKexMatrix : public testing::TestWithParam<KexHostKeyCompression> {};

// Without compression: the pairs sshd cannot run. With "zlib": every pair.
TEST_P(ParamikoKexMatrix, TheRestOfTheCiphersAndMacsThroughReKeys) {
  auto [kex, hostKey, compression] = GetParam();
  ParamikoOptions options;
  options.rekeyBytes = kRekeyBytes;
  ParamikoPeer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  int combinations = 0;
  for (const std::string& cipher : AlgorithmGroupNames(kAlgorithmGroupCipher)) {
    for (const std::string& mac : AlgorithmGroupNames(kAlgorithmGroupMac)) {
      if (compression == "none" && kSshdCiphers.count(cipher) && kSshdMacs.count(mac)) continue;
      // The server echoes every "direct-tcpip" channel itself.
      RunCombination(server.port(), kex, hostKey, {cipher, mac}, compression, options.user, options.password, 1,
                     true);
      ++combinations;
      if (HasFatalFailure()) {
        ADD_FAILURE() << server.Log();
        return;
      }
    }
  }
  EXPECT_EQ(combinations, compression == "none" ? 11 * 6 - 28 : 11 * 6);
}

INSTANTIATE_TEST_SUITE_P(Kex, ParamikoKexMatrix,
                         testing::Combine(testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupKeyExchange)),
                                          testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupHostKey)),
                                          testing::Values("none", "zlib")),
                         [](const auto& info) {
                           return TestCaseName(std::get<0>(info.param) + "_" + std::get<1>(info.param) + "_" +
                                           std::get<2>(info.param));
                         });
