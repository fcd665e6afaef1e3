// Real SSH clients against the server role of our key exchange (the small
// test server of kex_test_server.h): OpenSSH's ssh with the legacy
// algorithms enabled, paramiko and PuTTY's plink, each for every method x
// host-key type. Each client checks the host key against what it was told
// to expect, goes through the "ssh-userauth" service accept and starts a
// re-key of its own, after which the server's request must be read and
// answered under the new keys. The group exchange always
// offers the 2048-bit group: a client whose range leaves it out refuses
// the exchange, which is the documented outcome.

#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <string>
#include <tuple>
#include <vector>

#include "foundation/base64.h"
#include "kex_test_names.h"
#include "kex_test_server.h"
#include "peers/paramiko_launch.h"
#include "peers/tool_process.h"
#include "support/hex_text.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

using Case = std::tuple<std::string, std::string>;  // key exchange, host-key type

class ServerKexPeers : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(keys_.Make(&error)) << error;
  }
  // A client that re-keys by itself is let in with "none" (ssh re-keys
  // only once authenticated) and sent away once it has answered the
  // server's request after its re-key (plink re-keys again and again).
  KexTestServerOptions Options(bool reKeysByItself) const {
    KexTestServerOptions o;
    o.kex = std::get<0>(GetParam());
    o.hostKey = std::get<1>(GetParam());
    o.acceptNoneAuth = reKeysByItself;
    o.disconnectAfterProbe = reKeysByItself;
    return o;
  }
  KexTestHostKeys keys_;
  TempDir dir_;
};

// "SHA256:" and the unpadded Base64 of the blob's SHA-256, as ssh and plink
// print and take host-key fingerprints.
std::string Sha256Fingerprint(const std::vector<uint8_t>& blob) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(blob.data(), blob.size(), digest);
  IKwByteString text;
  Base64Encode(text, digest, int32_t(sizeof(digest)));
  std::string b64(text.GetString(), size_t(text.length));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "SHA256:" + b64;
}

}  // namespace

TEST_P(ServerKexPeers, OpenSshCompletesTheExchangeAndReKeys) {
  KexTestServerOptions options = Options(true);
  KexTestServer server(keys_, options);
  server.Listen();
  std::string knownHosts = dir_.write("known_hosts", "[127.0.0.1]:" + std::to_string(server.port()) + " " +
                                                         keys_.PublicLine(options.hostKey) + "\n");
  ToolProcess ssh;
  ASSERT_TRUE(ssh.Start({"/usr/bin/ssh", "-F", "/dev/null", "-v", "-N", "-p", std::to_string(server.port()),
                         "-o", "KexAlgorithms=" + options.kex, "-o", "HostKeyAlgorithms=" + options.hostKey, "-o",
                         "Ciphers=" + options.cipher, "-o", "MACs=" + options.mac, "-o", "Compression=no", "-o",
                         "UserKnownHostsFile=" + knownHosts, "-o", "GlobalKnownHostsFile=/dev/null", "-o",
                         "StrictHostKeyChecking=yes", "-o", "BatchMode=yes", "-o", "UpdateHostKeys=no", "-o",
                         "RekeyLimit=default 1s", "-o", "ConnectTimeout=20", "qvn@127.0.0.1"}));
  // The server's request after the client's re-key was answered; the
  // server then disconnects, which the client reads under the new keys.
  EXPECT_EQ(ssh.WaitForExit(45000), 255);
  std::string log = ssh.Stderr();
  ASSERT_TRUE(server.WaitFor([](const KexTestServerRecord& r) { return r.ended; }, 10000)) << server.Describe();
  ASSERT_TRUE(server.Records().at(0).probeAnswered) << server.Describe() << "\n" << log;
  EXPECT_NE(log.find(":11: keys checked"), std::string::npos) << log;
  EXPECT_NE(log.find("kex: algorithm: " + options.kex), std::string::npos) << log;
  EXPECT_NE(log.find("kex: host key algorithm: " + options.hostKey), std::string::npos) << log;
  EXPECT_NE(log.find("is known and matches the " + std::string(options.hostKey == "ssh-rsa" ? "RSA" : "DSA") +
                     " host key"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("SSH2_MSG_SERVICE_ACCEPT received"), std::string::npos) << log;
  std::vector<KexTestServerRecord> records = server.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_GE(records[0].exchanges, 2);
  EXPECT_GE(records[0].clientRekeys, 1);
  EXPECT_EQ(records[0].services, std::vector<std::string>{"ssh-userauth"});
  EXPECT_TRUE(records[0].failure.empty()) << server.Describe();
}

namespace {

struct ParamikoRun {
  int status = -1;
  std::string output;
};

ParamikoRun RunParamiko(const TempDir& dir, int port, const KexTestServerOptions& o, const std::vector<uint8_t>& blob,
                        const std::string& extra) {
  std::string config = dir.write("client.json", "{\"port\":" + std::to_string(port) + ",\"kex\":" + JsonText(o.kex) +
                                                    ",\"host_key_type\":" + JsonText(o.hostKey) +
                                                    ",\"host_key\":" + JsonText(ToHex(blob)) +
                                                    ",\"cipher\":" + JsonText(o.cipher) + ",\"mac\":" +
                                                    JsonText(o.mac) + extra + "}");
  ToolProcess client;
  ParamikoRun run;
  if (!client.Start({"/usr/bin/python3", QVN_SOURCE_DIR "/tests/peers/paramiko_kex_client.py", config})) return run;
  run.status = client.WaitForExit(60000);
  run.output = client.Stdout() + client.Stderr();
  return run;
}

}  // namespace

TEST_P(ServerKexPeers, ParamikoCompletesTheExchangeAndReKeys) {
  KexTestServerOptions options = Options(false);
  KexTestServer server(keys_, options);
  server.Listen();
  ParamikoRun run = RunParamiko(dir_, server.port(), options, keys_.Blob(options.hostKey), ",\"rekey\":true");
  ASSERT_EQ(run.status, 0) << run.output << "\n" << server.Describe();
  for (const char* line : {"keys active\n", "host key matches\n", "auth: publickey\n", "rekeyed\n",
                           "global request answered\n", "done\n"})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << " in " << run.output;
  ASSERT_TRUE(server.WaitFor([](const KexTestServerRecord& r) { return r.ended; }, 10000)) << server.Describe();
  KexTestServerRecord record = server.Records().at(0);
  EXPECT_EQ(record.exchanges, 2);
  EXPECT_EQ(record.clientRekeys, 1);
  EXPECT_TRUE(record.probeAnswered);
  EXPECT_EQ(record.authMethods, std::vector<std::string>{"none"});
  EXPECT_TRUE(record.failure.empty()) << server.Describe();
}

TEST_P(ServerKexPeers, PlinkCompletesTheExchangeAndReKeys) {
  KexTestServerOptions options = Options(true);
  KexTestServer server(keys_, options);
  server.Listen();
  // plink reads its algorithm order from a saved session; each list puts
  // the one method under test above the warning line, so -batch never has
  // to confirm a weak choice. A data limit of one byte makes it re-key as
  // soon as the first packet under the new keys has arrived.
  const std::string kex = options.kex == "diffie-hellman-group1-sha1"    ? "dh-group1-sha1"
                          : options.kex == "diffie-hellman-group14-sha1" ? "dh-group14-sha1"
                                                                         : "dh-gex-sha1";
  const std::string hostKey = options.hostKey == "ssh-rsa" ? "rsa" : "dsa";
  dir_.write("home/.putty/sessions/qvnkex",
             "KEX=" + kex + ",WARN\nHostKey=" + hostKey + ",WARN\nCipher=aes,WARN\nRekeyBytes=1\n");
  ToolProcess plink;
  ASSERT_TRUE(plink.Start({"/usr/bin/env", "HOME=" + dir_.file("home"), "/usr/bin/plink", "-load", "qvnkex", "-ssh",
                           "-2", "-batch", "-v", "-noagent", "-N", "-P", std::to_string(server.port()), "-hostkey",
                           Sha256Fingerprint(keys_.Blob(options.hostKey)), "-l", "qvn", "127.0.0.1"}));
  EXPECT_NE(plink.WaitForExit(45000), -1);
  std::string log = plink.Stdout() + plink.Stderr();
  ASSERT_TRUE(server.WaitFor([](const KexTestServerRecord& r) { return r.ended; }, 10000)) << server.Describe();
  ASSERT_TRUE(server.Records().at(0).probeAnswered) << server.Describe() << "\n" << log;
  EXPECT_NE(log.find("keys checked"), std::string::npos) << log;
  const std::string bits = options.kex == "diffie-hellman-group1-sha1" ? "1024" : "2048";
  EXPECT_NE(log.find("Doing Diffie-Hellman key exchange using " + bits + "-bit modulus and hash SHA-1"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Host key fingerprint is:\n" + options.hostKey + " "), std::string::npos) << log;
  EXPECT_NE(log.find("Access granted"), std::string::npos) << log;
  EXPECT_NE(log.find("Initiating key re-exchange"), std::string::npos) << log;
  KexTestServerRecord record = server.Records().at(0);
  EXPECT_GE(record.exchanges, 2);
  EXPECT_GE(record.clientRekeys, 1);
  EXPECT_EQ(record.services, std::vector<std::string>{"ssh-userauth"});
  EXPECT_EQ(record.authMethods, std::vector<std::string>{"none"});
  EXPECT_TRUE(record.failure.empty()) << server.Describe();
}

INSTANTIATE_TEST_SUITE_P(Kex, ServerKexPeers,
                         testing::Combine(testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupKeyExchange)),
                                          testing::ValuesIn(AlgorithmGroupNames(kAlgorithmGroupHostKey))),
                         [](const auto& info) {
                           return TestCaseName(std::get<0>(info.param) + "_" + std::get<1>(info.param));
                         });

// The group exchange's request forms from paramiko. The old one (a single
// size, code 30) completes. A range of 1024 to 1536 bits still gets the
// 2048-bit group: paramiko as shipped bounds a group only to 1024-8192 bits
// and goes on; a client that holds the server to its range (as RFC 4419
// allows and OpenSSH's client does) ends the exchange, with no keys on
// either side.
TEST(ServerKexParamikoGroupExchange, OneGroupForEveryRequest) {
  KexTestHostKeys keys;
  std::string error;
  ASSERT_TRUE(keys.Make(&error)) << error;
  TempDir dir;
  KexTestServerOptions options;
  options.kex = "diffie-hellman-group-exchange-sha1";
  const std::string narrow = ",\"gex_min_bits\":1024,\"gex_max_bits\":1536";
  struct Case {
    std::string what, config;
    bool completes;
    std::string line;
    std::vector<int> kexMessages;  // KEXINIT, the request, the init (when it comes), NEWKEYS
  } cases[] = {
      {"old request", ",\"gex_old_style\":true", true, "auth: publickey\n", {20, 30, 32, 21}},
      {"narrow range", narrow, true, "auth: publickey\n", {20, 34, 32, 21}},
      {"narrow range held to", narrow + ",\"gex_strict_range\":true", false,
       "error: group of 2048 bits is outside the requested range 1024-1536\n", {20, 34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KexTestServer server(keys, options);
    server.Listen();
    ParamikoRun run = RunParamiko(dir, server.port(), options, keys.Blob("ssh-rsa"), c.config);
    EXPECT_EQ(run.status, c.completes ? 0 : 1) << run.output << "\n" << server.Describe();
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    ASSERT_TRUE(server.WaitFor([](const KexTestServerRecord& r) { return r.ended; }, 10000)) << server.Describe();
    EXPECT_EQ(server.Records().at(0).exchanges, c.completes ? 1 : 0);
    EXPECT_EQ(server.Records().at(0).kexMessages, c.kexMessages);
  }
}
