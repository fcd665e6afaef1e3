// The key exchange against real and faulty servers: the client's order
// decides, what a server may not send is refused (degenerate values signed
// correctly, cut messages, unsafe groups, another host key in a re-key),
// the client never speaks first, and re-keys under traffic from other
// threads keep every byte.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kex_test_client.h"
#include "peers/echo_server.h"
#include "peers/paramiko_peer.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "ssh/kex/dh_group.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;
using namespace qvn::test;

namespace {

bool HasErrorContaining(const KexTestClient& client, const std::string& text) {
  for (const auto& e : client.Errors())
    if (e.find(text) != std::string::npos) return true;
  return false;
}

std::string HexOf(const BIGNUM* n) {
  char* text = BN_bn2hex(n);
  std::string out = text;
  OPENSSL_free(text);
  return out;
}

// A plaintext packet as the first exchange frames it.
std::string Frame(const std::string& payload) {
  size_t padding = 8 - (payload.size() + 5) % 8;
  if (padding < 4) padding += 8;
  std::string packet(4, '\0');
  uint32_t length = uint32_t(1 + payload.size() + padding);
  StoreUint32(reinterpret_cast<uint8_t*>(&packet[0]), length);
  packet += char(padding);
  packet += payload;
  packet += std::string(padding, '\0');
  return packet;
}

std::string KexInitPayload() {
  IKwByteString b;
  SshWriter w(b);
  w.PutByte(20);
  for (int i = 0; i < 16; ++i) w.PutByte(7);
  for (const char* list : {"diffie-hellman-group14-sha1", "ssh-rsa", "aes128-ctr", "aes128-ctr", "hmac-sha1",
                           "hmac-sha1", "none", "none", "", ""})
    w.PutString(list);
  w.PutBool(false);
  w.PutUint32(0);
  return std::string(b.GetString(), size_t(b.length));
}

}  // namespace

TEST(KexNegotiation, TheClientsOrderDecidesAgainstSshd) {
  SshdPeer sshd(SshdOptions::WithLegacyAlgorithms());
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  struct Case {
    const char* cipher;
    const char* mac;
    const char* chosenCipher;  // null: the exchange fails
    const char* chosenMac;
  } cases[] = {
      // sshd lists aes128-cbc before 3des-cbc and hmac-sha1 before hmac-md5-96.
      {"3des-cbc,aes128-cbc", "hmac-md5-96,hmac-sha1", "3des-cbc", "hmac-md5-96"},
      {"aes128-cbc,3des-cbc", "hmac-sha1,hmac-md5-96", "aes128-cbc", "hmac-sha1"},
      {"AES256-CTR,blowfish-cbc", "HMAC-SHA1-96", "aes256-ctr", "hmac-sha1-96"},
      {"blowfish-cbc,arcfour,cast128-cbc", "hmac-sha1", nullptr, nullptr},  // nothing in common
      {"not-a-cipher", "hmac-sha1", nullptr, nullptr},                      // an empty list sent
      {"aes128-ctr", "hmac-ripemd160", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cipher) + " / " + c.mac);
    KexTestClient client;
    client.Prefer("Cipher", c.cipher);
    client.Prefer("MAC", c.mac);
    ASSERT_TRUE(client.Connect(sshd.port()));
    bool ok = client.KeyExchange();
    if (!c.chosenCipher) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(client.engine().IsClosed());
      continue;
    }
    ASSERT_TRUE(ok) << client.Describe();
    EXPECT_STREQ(client.engine().Outgoing().cipher->GetName(), c.chosenCipher);
    EXPECT_STREQ(client.engine().Incoming().cipher->GetName(), c.chosenCipher);
    EXPECT_STREQ(client.engine().Outgoing().mac->GetName(), c.chosenMac);
    EXPECT_TRUE(client.RequestService("ssh-userauth")) << client.Describe();
  }
}

TEST(KexNegotiation, CompressionFollowsTheClientsOrder) {
  ParamikoPeer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  struct Case {
    const char* list;
    bool zlib;
  } cases[] = {{"zlib,none", true}, {"none,zlib", false}, {"ZLIB", true}};
  for (const Case& c : cases) {
    KexTestClient client;
    client.Prefer("KeyExchange", "diffie-hellman-group1-sha1");
    client.Prefer("Compression", c.list);
    ASSERT_TRUE(client.Connect(server.port()));
    ASSERT_TRUE(client.KeyExchange()) << client.Describe() << server.Log();
    EXPECT_EQ(client.engine().Outgoing().compression != nullptr, c.zlib) << c.list;
    EXPECT_EQ(client.engine().Incoming().compression != nullptr, c.zlib) << c.list;
    ASSERT_TRUE(client.LoginWithPassword(server.options().user, server.options().password)) << client.Describe();
  }
}

TEST(KexFaults, DegenerateServerValuesAreRefusedEvenWhenSignedCorrectly) {
  // For f of 0, 1, p - 1 and p the client's shared secret is known to the
  // server without the client's exponent, so the faulty server signs an
  // exchange hash that matches: only the range check stops it.
  for (const char* kex : {"diffie-hellman-group1-sha1", "diffie-hellman-group14-sha1"}) {
    for (const char* f : {"0", "1", "p-1", "p"}) {
      SCOPED_TRACE(std::string(kex) + " f=" + f);
      ParamikoOptions options;
      options.kex = {kex};
      options.fault = std::string("f=") + f;
      ParamikoPeer server(options);
      std::string error;
      ASSERT_TRUE(server.Start(&error)) << error;
      KexTestClient client;
      client.Prefer("KeyExchange", kex);
      ASSERT_TRUE(client.Connect(server.port()));
      EXPECT_FALSE(client.KeyExchange());
      EXPECT_TRUE(client.engine().IsClosed());
      EXPECT_FALSE(client.engine().Flags() & kSsh2KeysActive);
    }
  }
}

TEST(KexFaults, CutOrOverlongMessagesEndTheExchange) {
  struct Case {
    const char* fault;
    const char* kex;
  } cases[] = {
      {"reply-overlong-blob", "diffie-hellman-group14-sha1"},
      {"reply-truncated-blob", "diffie-hellman-group14-sha1"},
      {"reply-overlong-signature", "diffie-hellman-group1-sha1"},
      {"gex-group-short", "diffie-hellman-group-exchange-sha1"},
      {"short-kexinit", "diffie-hellman-group14-sha1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ParamikoOptions options;
    options.kex = {c.kex};
    options.hostKeyTypes = {"rsa"};
    options.fault = c.fault;
    ParamikoPeer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    KexTestClient client;
    client.Prefer("KeyExchange", c.kex);
    ASSERT_TRUE(client.Connect(server.port()));
    EXPECT_FALSE(client.KeyExchange());
    EXPECT_TRUE(client.engine().IsClosed());
  }
}

TEST(KexFaults, GroupExchangeAcceptsSafeGroupsOfAnySizeOnly) {
  auto prime = [](BIGNUM* (*make)(BIGNUM*)) { return BignumPtr(make(nullptr)); };
  BignumPtr p768 = prime(BN_get_rfc2409_prime_768), p1024 = prime(BN_get_rfc2409_prime_1024),
            p2048 = prime(BN_get_rfc3526_prime_2048), p4096 = prime(BN_get_rfc3526_prime_4096),
            p8192 = prime(BN_get_rfc3526_prime_8192);
  // Larger than allowed: refused on its size before any arithmetic.
  BignumPtr tooBig(BN_new());
  BN_set_bit(tooBig.get(), 8199);
  BN_set_bit(tooBig.get(), 0);
  BignumPtr pMinus1(BN_dup(p2048.get()));
  BN_sub_word(pMinus1.get(), 1);
  struct Case {
    const char* what;
    std::string p;
    std::string g;
    bool accepted;
  } cases[] = {
      {"768 bits", HexOf(p768.get()), "2", false},
      {"1024 bits", HexOf(p1024.get()), "2", true},
      {"4096 bits", HexOf(p4096.get()), "2", true},
      {"8192 bits", HexOf(p8192.get()), "2", true},
      {"8200 bits", HexOf(tooBig.get()), "2", false},
      {"g 1", HexOf(p2048.get()), "1", false},
      {"g p-1", HexOf(p2048.get()), HexOf(pMinus1.get()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamikoOptions options;
    options.kex = {"diffie-hellman-group-exchange-sha1"};
    options.hostKeyTypes = {"rsa"};
    options.gexPrimeHex = c.p;
    options.gexGeneratorHex = c.g;
    ParamikoPeer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    KexTestClient client;
    client.Prefer("KeyExchange", "diffie-hellman-group-exchange-sha1");
    ASSERT_TRUE(client.Connect(server.port()));
    bool ok = client.KeyExchange();
    EXPECT_EQ(ok, c.accepted) << client.Describe() << server.Log();
    if (ok) {
      // The hash carried the sizes we asked for, or the signature would not
      // have verified; the keys work both ways.
      EXPECT_TRUE(client.RequestService("ssh-userauth")) << client.Describe();
    } else {
      EXPECT_TRUE(HasErrorContaining(client, "Diffie-Hellman group")) << client.Describe();
    }
  }
}

TEST(KexFaults, AReKeyWithAnotherHostKeyEndsTheSession) {
  ParamikoOptions options;
  options.hostKeyTypes = {"rsa"};
  options.fault = "rekey-other-host-key";
  ParamikoPeer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  KexTestClient client(30000);
  ASSERT_TRUE(client.Connect(server.port()));
  ASSERT_TRUE(client.KeyExchange()) << client.Describe();
  IKwMemBlock first;
  int32_t firstLength = 0;
  const char* name = nullptr;
  ASSERT_TRUE(client.engine().hostKey->WriteBlob(first, firstLength, name));
  // The server re-keys at once with its second key; the client must not
  // take it, whatever else is under way. Nothing answers message 255: the
  // wait lasts until the connection ends.
  client.RequestService("ssh-userauth");
  const uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_FALSE(client.engine().SendAndWait(nullptr, {255}, &reply, &length));
  EXPECT_EQ(client.engine().kexRuns, 1);
  EXPECT_TRUE(client.engine().IsClosed());
  EXPECT_TRUE(HasErrorContaining(client, "different host key")) << client.Describe();
  // The host key of the session is still the first one.
  IKwMemBlock now;
  int32_t nowLength = 0;
  ASSERT_TRUE(client.engine().hostKey->WriteBlob(now, nowLength, name));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(now.data), size_t(nowLength)),
            std::string(reinterpret_cast<char*>(first.data), size_t(firstLength)));
}

TEST(KexOrder, TheClientWaitsForTheServersKexInitAndSkipsWhatComesBefore) {
  std::atomic<bool> spokeFirst{false}, answered{false};
  ScriptedServer server([&](ScriptedConnection& c) {
    c.Write("SSH-2.0-Scripted\r\n");
    c.ReadUntil("\r\n");
    // Nothing may come before our KEXINIT.
    spokeFirst = !c.Read(1, 300).empty();
    std::string ignore = {2, 0, 0, 0, 3, 'a', 'b', 'c'};
    c.Write(Frame(ignore) + Frame(std::string(1, 53)) + Frame(KexInitPayload()));
    std::string header = c.Read(5, 10000);
    if (header.size() == 5) {
      uint32_t length = LoadUint32(reinterpret_cast<const uint8_t*>(header.data()));
      std::string rest = c.Read(length - 1, 10000);
      answered = rest.size() == length - 1 && rest.size() > size_t(uint8_t(header[4])) && rest[0] == 20;
    }
  });
  KexTestClient client(20000);
  ASSERT_TRUE(client.Connect(server.port()));
  EXPECT_FALSE(client.KeyExchange());  // the script ends there
  ASSERT_TRUE(server.WaitForScriptsDone(1));
  EXPECT_FALSE(spokeFirst);
  EXPECT_TRUE(answered);
}

namespace {

// Traffic from a relay-like and a keep-alive-like thread on an open echo
// channel while the server re-keys; the session thread reads the echo.
void PushThroughReKeys(KexTestClient& client) {
  // Below the 2 MB window both servers grant a channel: no adjust needed.
  constexpr size_t kTotal = 768 * 1024, kPiece = 3000;
  KexTestEngine& engine = client.engine();
  std::atomic<bool> stop{false};
  std::atomic<int> failedWaits{0}, failedSends{0}, heldSends{0};
  // Like a relay thread: waits while an exchange runs (every other piece
  // does not, and is held back by the transport instead).
  std::thread relay([&] {
    for (size_t sent = 0, i = 0; sent < kTotal && !stop; sent += kPiece, ++i) {
      if (i % 2 == 0 && (engine.Flags() & kSsh2KexRunning)) {
        if (!engine.WaitForKeyExchange(nullptr)) ++failedWaits;
      } else if (engine.Flags() & kSsh2KexRunning) {
        ++heldSends;
      }
      size_t n = kTotal - sent < kPiece ? kTotal - sent : kPiece;
      if (!client.SendChannelData(sent, n)) ++failedSends;
    }
  });
  // Like the keep-alive: SSH_MSG_IGNORE at any time, never waiting.
  std::thread keepAlive([&] {
    while (!stop) {
      if (!engine.SendIgnore()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  size_t received = 0;
  std::string why;
  bool echoed = client.ReceiveEcho(kTotal, &received, &why);
  stop = true;
  relay.join();
  keepAlive.join();
  EXPECT_TRUE(echoed) << why << "; " << client.Describe();
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(failedWaits, 0);
  EXPECT_EQ(failedSends, 0);
  EXPECT_GE(engine.kexRuns, 10);
  EXPECT_FALSE(engine.IsClosed());
  EXPECT_TRUE(client.Errors().empty()) << client.Describe();
}

}  // namespace

TEST(KexReKey, TrafficFromOtherThreadsSurvivesSshdReKeys) {
  auto account = EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the login needs the test account (root)";
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  options.config["RekeyLimit"] = "16K";
  SshdPeer sshd(options);
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EchoServer echo;
  for (const char* cipher : {"aes128-ctr", "3des-cbc"}) {
    SCOPED_TRACE(cipher);
    KexTestClient client(120000);
    client.Prefer("KeyExchange", "diffie-hellman-group14-sha1");
    client.Prefer("Cipher", cipher);
    ASSERT_TRUE(client.Connect(sshd.port()));
    ASSERT_TRUE(client.KeyExchange()) << client.Describe();
    ASSERT_TRUE(client.LoginWithPassword(account->name, account->password)) << client.Describe();
    ASSERT_TRUE(client.OpenDirectChannel(echo.port())) << client.Describe();
    PushThroughReKeys(client);
  }
}

// paramiko ends the connection on any message other than a key-exchange
// or transport message while its exchange runs, so this also shows that
// nothing else goes out before our NEWKEYS.
TEST(KexReKey, TrafficFromOtherThreadsSurvivesStrictServerReKeys) {
  ParamikoOptions options;
  options.rekeyBytes = 16 * 1024;
  ParamikoPeer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  for (const char* compression : {"none", "zlib"}) {
    SCOPED_TRACE(compression);
    KexTestClient client(120000);
    client.Prefer("KeyExchange", "diffie-hellman-group1-sha1");
    client.Prefer("Cipher", "blowfish-cbc");
    client.Prefer("Compression", compression);
    ASSERT_TRUE(client.Connect(server.port()));
    ASSERT_TRUE(client.KeyExchange()) << client.Describe();
    ASSERT_TRUE(client.LoginWithPassword(options.user, options.password)) << client.Describe();
    ASSERT_TRUE(client.OpenDirectChannel(1)) << client.Describe();
    PushThroughReKeys(client);
    if (HasFailure()) ADD_FAILURE() << server.Log().substr(0, 20000);
  }
}
