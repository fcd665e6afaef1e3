// The incoming-message dispatcher and the reply waits, against a peer
// transport on the other end of a socket pair.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "ssh/crypto/crypto_engine.h"
#include "ssh/session/session_callback.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/connection/ssh2_session_info.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

namespace {

struct Recorder : IKwSSH_v2_CLI {
  std::vector<uint8_t> seen;  // first bytes of the messages handed to hooks
  std::vector<std::u16string> banners;
  int kexRuns = 0;
  bool kexResult = true;

  void OnDisconnectMessage(const uint8_t* p, int32_t n) override {
    seen.push_back(p[0]);
    IKwSSH_v2_CLI::OnDisconnectMessage(p, n);
  }
  bool RunKeyExchange(const uint8_t* p, int32_t) override {
    seen.push_back(p[0]);
    ++kexRuns;
    return kexResult;
  }
  void OnChannelMessage(const uint8_t* p, int32_t) override { seen.push_back(p[0]); }
  void OnChannelRequest(const uint8_t* p, int32_t) override { seen.push_back(p[0]); }
};

int32_t BannerCallback(int32_t code, intptr_t data, void* user) {
  if (code == kEventBanner)
    static_cast<std::vector<std::u16string>*>(user)->push_back(reinterpret_cast<const char16_t*>(data));
  return 0;
}

struct Link {
  std::shared_ptr<SharedSocket> a, b;
  IKwConnectionParams params;
  Recorder engine;
  IKwSSH_v2_TransportLayer peer;
  Link() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = SharedSocket::Adopt(fds[0]);
    b = SharedSocket::Adopt(fds[1]);
    params.callback = BannerCallback;
    params.callbackUserData = &engine.banners;
    engine.Attach(a, &params);
    peer.Attach(b, nullptr);
  }
  void Send(const std::vector<uint8_t>& payload) { ASSERT_TRUE(peer.SendPayload(payload.data(), payload.size())); }
  std::vector<uint8_t> PeerReads() {
    const uint8_t* p;
    int32_t n;
    EXPECT_TRUE(peer.ReadPacket(&p, &n));
    return std::vector<uint8_t>(p, p + n);
  }
};

std::vector<uint8_t> Banner(const std::string& text, uint32_t declared) {
  std::vector<uint8_t> m(5 + text.size());
  m[0] = 53;
  StoreUint32(m.data() + 1, declared);
  if (!text.empty()) std::memcpy(m.data() + 5, text.data(), text.size());
  return m;
}

}  // namespace

TEST(Ssh2Dispatch, RoutesEachMessageToItsHook) {
  Link s;
  struct Case {
    std::vector<uint8_t> message;
    bool reachesHook;
  } cases[] = {
      {{91, 0, 0, 0, 1}, true}, {{94, 0, 0, 0, 1, 0, 0, 0, 0}, true}, {{97, 0, 0, 0, 1}, true},
      {{98, 0, 0, 0, 1}, true}, {{99, 0, 0, 0, 1}, true},             {{100, 0, 0, 0, 1}, true},
      {{2, 0, 0, 0, 0}, false}, {{21}, false},                        {{52}, false},
      {{81}, false},            {{101}, false},                       {{0}, false},
  };
  for (const Case& c : cases) {
    s.engine.seen.clear();
    EXPECT_TRUE(s.engine.DispatchMessage(c.message.data(), int32_t(c.message.size())));
    EXPECT_EQ(s.engine.seen.size(), c.reachesHook ? 1u : 0u) << int(c.message[0]);
  }
  // Nothing was answered for any of them.
  s.engine.SendIgnore();
  EXPECT_EQ(s.PeerReads()[0], 2);
}

TEST(Ssh2Dispatch, KexInitStartsAnExchangeOnlyWhenNoneRuns) {
  Link s;
  const uint8_t kexinit[] = {20, 1, 2, 3};
  EXPECT_TRUE(s.engine.DispatchMessage(kexinit, sizeof(kexinit)));
  EXPECT_EQ(s.engine.kexRuns, 1);
  s.engine.BeginKeyExchange();
  EXPECT_TRUE(s.engine.DispatchMessage(kexinit, sizeof(kexinit)));
  EXPECT_EQ(s.engine.kexRuns, 1);  // ignored during an exchange
  s.engine.EndKeyExchange();
  s.engine.kexResult = false;
  EXPECT_FALSE(s.engine.DispatchMessage(kexinit, sizeof(kexinit)));
  EXPECT_EQ(s.engine.kexRuns, 2);
}

TEST(Ssh2Dispatch, GlobalRequestsAndChannelOpensAreRefused) {
  Link s;
  // A global request without want-reply is still answered.
  std::vector<uint8_t> global = {80, 0, 0, 0, 3, 'a', 'b', 'c', 0};
  ASSERT_TRUE(s.engine.DispatchMessage(global.data(), int32_t(global.size())));
  EXPECT_EQ(s.PeerReads(), std::vector<uint8_t>{82});

  std::vector<uint8_t> open = {90, 0, 0, 0, 7, 's', 'e', 's', 's', 'i', 'o', 'n', 0, 0, 0x12, 0x34,
                               0, 2, 0, 0, 0, 0, 0x80, 0};
  ASSERT_TRUE(s.engine.DispatchMessage(open.data(), int32_t(open.size())));
  std::vector<uint8_t> refusal = {92, 0, 0, 0x12, 0x34, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(s.PeerReads(), refusal);
  // Too short to name its sender channel: refused to channel 0.
  std::vector<uint8_t> shortOpen = {90, 0, 0, 0, 40, 'x'};
  ASSERT_TRUE(s.engine.DispatchMessage(shortOpen.data(), int32_t(shortOpen.size())));
  refusal[3] = refusal[4] = 0;
  EXPECT_EQ(s.PeerReads(), refusal);
}

TEST(Ssh2Dispatch, BannerTextIsCleanedAndCut) {
  Link s;
  struct Case {
    std::vector<uint8_t> message;
    const char16_t* expected;  // null: no event
  } cases[] = {
      {Banner("Hi\tthere\a!\r\nline 2", 19), u"Hi there !\r\nline 2"},
      {Banner("cut here", 3), u"cut"},
      {Banner("all of it", 500), u"all of it"},
      {Banner("top bit", 0x80000001u), u"top bit"},
      {Banner("caf\xc3\xa9", 5), u"caf\u00e9"},
      {Banner("", 0), nullptr},
      {Banner("empty", 0), nullptr},
      {{53, 0, 0}, nullptr},
  };
  for (const Case& c : cases) {
    s.engine.banners.clear();
    ASSERT_TRUE(s.engine.DispatchMessage(c.message.data(), int32_t(c.message.size())));
    if (!c.expected) {
      EXPECT_TRUE(s.engine.banners.empty());
    } else {
      ASSERT_EQ(s.engine.banners.size(), 1u);
      EXPECT_EQ(s.engine.banners[0], c.expected);
    }
  }
}

TEST(Ssh2Dispatch, SendAndWaitDispatchesOthersUntilTheReply) {
  Link s;
  s.Send({2, 0, 0, 0, 0});                 // ignored
  s.Send({80, 0, 0, 0, 1, 'x', 1});        // answered 82 meanwhile
  s.Send({94, 0, 0, 0, 1, 0, 0, 0, 0});    // to the channel hook
  s.Send({6, 0, 0, 0, 4, 'a', 'b', 'c', 'd'});  // the wanted reply
  IKwSsh2PacketBuffer request;
  uint8_t* p = request.Allocate(5);
  const uint8_t service[] = {5, 0, 0, 0, 0};
  std::memcpy(p, service, 5);
  const uint8_t* reply;
  int32_t n;
  ASSERT_TRUE(s.engine.SendAndWait(&request, {6, 7}, &reply, &n));
  ASSERT_EQ(n, 9);
  EXPECT_EQ(reply[0], 6);
  EXPECT_EQ(s.engine.seen, std::vector<uint8_t>{94});
  EXPECT_EQ(s.PeerReads()[0], 5);
  EXPECT_EQ(s.PeerReads(), std::vector<uint8_t>{82});

  // A disconnect while waiting ends the wait with a failure.
  s.Send({1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(s.engine.ExchangeKexMessage(nullptr, {31}, &reply, &n));
  EXPECT_TRUE(s.engine.IsClosed());
}

TEST(Ssh2SessionInfo, TextNamesBothDirectionsAndActiveEngines) {
  Link s;
  s.params.V_S.AssignCString("SSH-2.0-OpenSSH_9.2p1");
  IKwCryptoEngine::ReleaseAll();
  IKwByteString text;
  BuildSsh2SessionInfoText(text, s.engine);
  EXPECT_STREQ(text.GetString(),
               "> Protocol :\nSSH2 (SSH-2.0-OpenSSH_9.2p1)   \n> Cipher :\nnone\n> MAC :\nnone\n> Compression :\nnone");

  auto keys = [](const char* cipher, const char* mac, bool zlib, bool out) {
    IKwSsh2DirectionKeys k;
    k.cipher = CreateCipher(cipher);
    std::vector<uint8_t> key(64, 1);
    k.cipher->SetKey(key.data(), key.data(), out);
    k.mac = CreateMac(mac);
    k.mac->SetKey(key.data());
    if (zlib) k.compression = CreateCompression("zlib", out);
    return k;
  };
  ASSERT_TRUE(IKwCryptoEngine::SelectRngProvider(u"default", kCryptoProviderType));
  ASSERT_TRUE(IKwCryptoEngine::SelectAesProvider(kCryptoProviderType, u"default"));
  ASSERT_TRUE(IKwCryptoEngine::SelectSha1Provider(u"default", kCryptoProviderType));
  s.engine.BeginKeyExchange();
  ASSERT_TRUE(s.engine.SendNewKeys(keys("aes128-ctr", "hmac-sha1", true, true)));
  s.engine.EndKeyExchange();
  s.engine.ActivateIncomingKeys(keys("aes256-cbc", "hmac-sha1-96", false, false));
  BuildSsh2SessionInfoText(text, s.engine);
  EXPECT_STREQ(text.GetString(),
               "> Protocol :\nSSH2 (SSH-2.0-OpenSSH_9.2p1)   "
               "\n> Cipher :\naes128-ctr (local) / aes256-cbc (server)"
               "\n> MAC :\nhmac-sha1 (local) / hmac-sha1-96 (server)"
               "\n> Compression :\nzlib (local) / none (server)"
               "\n\n[*] Active Cryptographic Engine(s)"
               "\nRNG: default   \nAES: default   \nSHA1: default   ");
  IKwCryptoEngine::ReleaseAll();
}
