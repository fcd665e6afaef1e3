// The packet layer over a socket pair: two transports whose keys are set
// through the real NEWKEYS switch, round trips of every size with every
// cipher, MAC and compression, the framing rules, the refusals of malformed
// packets, and the holding back of packets during a key exchange.

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket_io.h"
#include "ssh/crypto/crypto_engine.h"
#include "ssh/session/session_callback.h"
#include "ssh/transport/ssh2_transport.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

namespace {

struct EventLog {
  std::vector<std::pair<int32_t, std::string>> events;
  // The error event waits for the user interface, which may want to send:
  // it must come when the send lock is free.
  IKwSSH_v2_TransportLayer* sender = nullptr;
  bool lockHeldDuringEvent = false;
  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    auto* log = static_cast<EventLog*>(user);
    std::string text;
    if (code == kEventError) text = reinterpret_cast<const char*>(data);
    if (log->sender) {
      if (log->sender->SendLock().try_lock()) log->sender->SendLock().unlock();
      else log->lockHeldDuringEvent = true;
    }
    log->events.emplace_back(code, text);
    return 0;
  }
  int Count(int32_t code) const {
    int n = 0;
    for (auto& e : events) n += e.first == code;
    return n;
  }
};

// Two connected sockets; `a` and `b` are the two ends.
struct Wire {
  std::shared_ptr<SharedSocket> a, b;
  Wire() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = SharedSocket::Adopt(fds[0]);
    b = SharedSocket::Adopt(fds[1]);
  }
};

std::vector<uint8_t> Material(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13);
  return v;
}

// The objects of one direction, keyed from a seed; the sending side
// encrypts and compresses, the receiving side decrypts and inflates.
IKwSsh2DirectionKeys Keys(const std::string& cipher, const std::string& mac, bool zlib, bool sending,
                          uint8_t seed) {
  IKwSsh2DirectionKeys k;
  k.cipher = CreateCipher(cipher);
  EXPECT_TRUE(k.cipher) << cipher;
  auto key = Material(size_t(k.cipher->KeyLength()), seed);
  auto iv = Material(size_t(k.cipher->IvLength()), uint8_t(seed + 1));
  EXPECT_TRUE(k.cipher->SetKey(key.data(), iv.data(), sending));
  if (!mac.empty()) {
    k.mac = CreateMac(mac);
    EXPECT_TRUE(k.mac) << mac;
    auto mk = Material(size_t(k.mac->keyLength), uint8_t(seed + 2));
    EXPECT_TRUE(k.mac->SetKey(mk.data()));
  }
  if (zlib) k.compression = CreateCompression("zlib", sending);
  return k;
}

// A connected pair: `client` sends, `server` receives (and the reverse).
struct Pair {
  Wire wire;
  EventLog clientLog, serverLog;
  IKwConnectionParams clientParams, serverParams;
  IKwSSH_v2_TransportLayer client, server;
  Pair() {
    clientParams.callback = EventLog::Callback;
    clientParams.callbackUserData = &clientLog;
    serverParams.callback = EventLog::Callback;
    serverParams.callbackUserData = &serverLog;
    client.Attach(wire.a, &clientParams);
    server.Attach(wire.b, &serverParams);
  }
  // Switches client-to-server traffic to the given algorithms through NEWKEYS.
  void KeyClientToServer(const std::string& cipher, const std::string& mac, bool zlib, uint8_t seed = 7) {
    client.BeginKeyExchange();
    ASSERT_TRUE(client.SendNewKeys(Keys(cipher, mac, zlib, true, seed)));
    client.EndKeyExchange();
    const uint8_t* p;
    int32_t n;
    ASSERT_TRUE(server.ReadPacket(&p, &n));
    ASSERT_EQ(n, 1);
    ASSERT_EQ(p[0], 21);
    server.ActivateIncomingKeys(Keys(cipher, mac, zlib, false, seed));
  }
};

std::vector<uint8_t> Payload(size_t n, uint32_t salt) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i % 7 == 0 ? i * salt : i / 5) + salt);
  v[0] = 94;  // channel data: must not be held back outside a key exchange
  return v;
}

std::vector<size_t> EverySize() {
  std::vector<size_t> sizes;
  for (size_t n = 1; n <= 600; ++n) sizes.push_back(n);
  for (size_t n = 601; n <= 35000; n += 997) sizes.push_back(n);
  sizes.push_back(32768 + 9);
  return sizes;
}

// Sends every size from a thread of its own and reads each back.
void RoundTrip(Pair& pair, const std::vector<size_t>& sizes) {
  std::thread sender([&] {
    for (size_t i = 0; i < sizes.size(); ++i) {
      auto p = Payload(sizes[i], uint32_t(i));
      IKwSsh2PacketBuffer buf;
      std::memcpy(buf.Allocate(int32_t(p.size())), p.data(), p.size());
      if (!pair.client.SendPacket(buf)) return;
    }
  });
  for (size_t i = 0; i < sizes.size(); ++i) {
    const uint8_t* got;
    int32_t n;
    ASSERT_TRUE(pair.server.ReadPacket(&got, &n)) << sizes[i] << ": " << pair.server.FailureText();
    auto want = Payload(sizes[i], uint32_t(i));
    ASSERT_EQ(size_t(n), want.size());
    ASSERT_EQ(std::memcmp(got, want.data(), want.size()), 0) << sizes[i];
  }
  sender.join();
}

const char* const kCiphers[] = {"aes128-cbc", "aes128-ctr", "3des-cbc",   "blowfish-cbc",
                                "cast128-cbc", "arcfour",   "aes192-ctr", "aes256-ctr",
                                "aes192-cbc", "aes256-cbc", "rijndael-cbc@lysator.liu.se"};
const char* const kMacs[] = {"hmac-sha1",   "hmac-sha1-96",   "hmac-md5",
                             "hmac-md5-96", "hmac-ripemd160", "hmac-ripemd160@openssh.com"};

// Reads what the peer socket holds right now, without waiting.
std::vector<uint8_t> Drain(SharedSocket& s) {
  std::vector<uint8_t> out;
  uint8_t buf[4096];
  for (;;) {
    ssize_t n = recv(s.fd(), buf, sizeof(buf), MSG_DONTWAIT);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

void WriteRaw(SharedSocket& s, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(SendAll(s, bytes.data(), bytes.size()).ok());
}

}  // namespace

class PacketRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(PacketRoundTrip, EverySizeWithEveryMacAndCompression) {
  for (const char* mac : kMacs) {
    for (bool zlib : {false, true}) {
      SCOPED_TRACE(std::string(GetParam()) + " " + mac + (zlib ? " zlib" : ""));
      Pair pair;
      // Unkeyed packets first, then the switch.
      RoundTrip(pair, {1, 2, 100});
      pair.KeyClientToServer(GetParam(), mac, zlib);
      RoundTrip(pair, EverySize());
      EXPECT_EQ(pair.server.IncomingSequence(), pair.client.OutgoingSequence());
      EXPECT_FALSE(pair.server.IsClosed());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllCiphers, PacketRoundTrip, ::testing::ValuesIn(kCiphers),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(PacketLayer, LargestKeyedPacketAndProviderKeysInteroperate) {
  // The sender runs AES on the engine's provider, the receiver on the
  // built-in library: the bytes on the wire must be the same.
  Pair pair;
  ASSERT_TRUE(IKwCryptoEngine::SelectAesProvider(kCryptoProviderType, u"default"));
  ASSERT_TRUE(IKwCryptoEngine::SelectSha1Provider(u"default", kCryptoProviderType));
  pair.client.BeginKeyExchange();
  ASSERT_TRUE(pair.client.SendNewKeys(Keys("aes256-ctr", "hmac-sha1", false, true, 3)));
  pair.client.EndKeyExchange();
  IKwCryptoEngine::ReleaseAll();
  const uint8_t* p;
  int32_t n;
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  pair.server.ActivateIncomingKeys(Keys("aes256-ctr", "hmac-sha1", false, false, 3));
  // packet_length - 1 = 0xA0000 is the largest body: payload + padding.
  RoundTrip(pair, {1, kMaxKeyedPacketBody - 4 - 12, 77});
}

TEST(PacketLayer, PaddingBeforeKeysFillsTheBlock) {
  struct Case {
    size_t payload;
    uint8_t padding;
  } cases[] = {{11, 8}, {4, 7}, {7, 4}, {8, 11}, {1, 10}, {12, 7}};
  for (const Case& c : cases) {
    Wire wire;
    IKwSSH_v2_TransportLayer t;
    t.Attach(wire.a, nullptr);
    auto payload = Payload(c.payload, 1);
    ASSERT_TRUE(t.SendPayload(payload.data(), payload.size()));
    auto raw = Drain(*wire.b);
    ASSERT_EQ(raw.size(), 5 + c.payload + c.padding) << c.payload;
    EXPECT_EQ(LoadUint32(raw.data()), 1 + c.payload + c.padding);
    EXPECT_EQ(raw[4], c.padding) << c.payload;
    EXPECT_EQ(std::memcmp(raw.data() + 5, payload.data(), c.payload), 0);
  }
}

TEST(PacketLayer, PaddingIsFreshRandomInEveryPacket) {
  // Padding comes from a pool refilled a block at a time; across several
  // refills no packet may repeat another's padding or get a used-up (wiped)
  // part of the pool.
  Wire wire;
  IKwSSH_v2_TransportLayer t;
  t.Attach(wire.a, nullptr);
  auto payload = Payload(4, 1);  // 4 + 5 bytes of header: 7 bytes of padding
  std::set<std::vector<uint8_t>> seen;
  // Small rounds: a socket pair holds only so many tiny packets.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.SendPayload(payload.data(), payload.size()));
    auto raw = Drain(*wire.b);
    ASSERT_EQ(raw.size(), 50u * 16);
    for (size_t at = 0; at < raw.size(); at += 16) {
      ASSERT_EQ(raw[at + 4], 7);
      std::vector<uint8_t> padding(raw.begin() + long(at) + 9, raw.begin() + long(at) + 16);
      EXPECT_NE(padding, std::vector<uint8_t>(7, 0)) << "packet " << seen.size();
      EXPECT_TRUE(seen.insert(padding).second) << "packet " << seen.size() << " repeats a padding";
    }
  }
}

TEST(PacketLayer, SequenceNumbersCountEveryPacketBothWays) {
  Pair pair;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pair.client.SendIgnore());
  for (int i = 0; i < 3; ++i) {
    const uint8_t* p;
    int32_t n;
    ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
    EXPECT_EQ(n, 5);
    EXPECT_EQ(p[0], 2);
  }
  EXPECT_EQ(pair.client.OutgoingSequence(), 3u);
  EXPECT_EQ(pair.server.IncomingSequence(), 3u);
  // The keyed MAC uses the running number: 3 packets (and NEWKEYS) later it
  // still matches on both sides.
  pair.KeyClientToServer("aes128-cbc", "hmac-md5", false);
  ASSERT_TRUE(pair.client.SendDisconnect());
  const uint8_t* p;
  int32_t n;
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  const uint8_t expected[] = {1, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(n, int32_t(sizeof(expected)));
  EXPECT_EQ(std::memcmp(p, expected, sizeof(expected)), 0);
  ASSERT_TRUE(pair.client.SendChannelFailure(0x01020304));
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  const uint8_t failure[] = {100, 1, 2, 3, 4};
  ASSERT_EQ(n, 5);
  EXPECT_EQ(std::memcmp(p, failure, 5), 0);
  EXPECT_EQ(pair.server.IncomingSequence(), 6u);
}

namespace {

// A plain (unkeyed) packet with the given fields, as raw bytes.
std::vector<uint8_t> PlainPacket(uint32_t packetLength, uint8_t padding, size_t bodyBytes) {
  std::vector<uint8_t> raw(4 + bodyBytes);
  StoreUint32(raw.data(), packetLength);
  if (bodyBytes) raw[4] = padding;
  return raw;
}

struct Refusal {
  const char* label;
  std::vector<uint8_t> raw;
  const char* reason;  // a word of the failure text
};

void ExpectRefused(IKwSSH_v2_TransportLayer& t, EventLog& log, const char* reason) {
  const uint8_t* p;
  int32_t n;
  EXPECT_FALSE(t.ReadPacket(&p, &n));
  EXPECT_TRUE(t.IsClosed());
  EXPECT_NE(std::string(t.FailureText()).find(reason), std::string::npos) << t.FailureText();
  EXPECT_EQ(log.Count(kEventError), 1);
  // The closed flag is final.
  EXPECT_FALSE(t.ReadPacket(&p, &n));
}

}  // namespace

TEST(PacketLayer, MalformedPlainPacketsEndTheConnection) {
  const Refusal cases[] = {
      {"length 0x80001", PlainPacket(0x80001, 4, 4), "bad length"},
      // 0x80000 itself passes the limit and fails only the block rule.
      {"length 0x80000", PlainPacket(0x80000, 4, 4), "whole number of blocks"},
      {"length 0", PlainPacket(0, 0, 4), "bad length"},
      {"length 3", PlainPacket(3, 0, 4), "bad length"},
      {"not a whole block", PlainPacket(13, 4, 13), "whole number of blocks"},
      {"padding past the packet", PlainPacket(12, 12, 12), "bad padding"},
      {"padding below 4", PlainPacket(12, 3, 12), "bad padding"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    Pair pair;
    WriteRaw(*pair.wire.a, c.raw);
    ExpectRefused(pair.server, pair.serverLog, c.reason);
  }
}

TEST(PacketLayer, MalformedKeyedPacketsEndTheConnection) {
  // Each case builds a correct keyed packet with a sender of its own, then
  // spoils one field and re-encrypts where needed.
  struct Case {
    const char* label;
    const char* reason;
    int spoil;  // 0 MAC last byte, 1 length 0xA0002, 2 padding, 3 compressed data
  } cases[] = {
      {"MAC differs in its last byte", "MAC", 0},
      {"keyed length 0xA0002", "bad length", 1},
      {"padding past the packet", "bad padding", 2},
      {"corrupt compressed stream", "Decompressing", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pair pair;
    bool zlib = c.spoil == 3;
    pair.KeyClientToServer("aes128-ctr", "hmac-sha1", false);
    if (zlib) {
      // The receiver expects a compressed stream; the sender sends garbage.
      pair.client.BeginKeyExchange();
      ASSERT_TRUE(pair.client.SendNewKeys(Keys("aes128-ctr", "hmac-sha1", false, true, 9)));
      pair.client.EndKeyExchange();
      const uint8_t* p;
      int32_t n;
      ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
      pair.server.ActivateIncomingKeys(Keys("aes128-ctr", "hmac-sha1", true, false, 9));
      const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      ASSERT_TRUE(pair.client.SendPayload(garbage, sizeof(garbage)));
      ExpectRefused(pair.server, pair.serverLog, c.reason);
      continue;
    }
    if (c.spoil == 0) {
      IKwSsh2PacketBuffer buf;
      auto payload = Payload(40, 3);
      std::memcpy(buf.Allocate(40), payload.data(), 40);
      uint8_t* packet;
      int32_t total;
      {
        std::lock_guard<std::mutex> lock(pair.client.SendLock());
        total = pair.client.BuildPacket(buf, &packet);
      }
      ASSERT_GT(total, 0);
      std::vector<uint8_t> raw(packet, packet + total);
      raw.back() ^= 0x01;
      WriteRaw(*pair.wire.a, raw);
    } else {
      // Hand-made packet under the same keys as the receiver's.
      IKwSsh2DirectionKeys k = Keys("aes128-ctr", "hmac-sha1", false, true, 7);
      std::vector<uint8_t> raw(32);
      StoreUint32(raw.data(), c.spoil == 1 ? 0xA0002 : 28);
      raw[4] = c.spoil == 1 ? 4 : 28;
      raw[5] = 2;
      ASSERT_TRUE(k.cipher->Crypt(raw.data(), raw.data(), raw.size()));
      WriteRaw(*pair.wire.a, raw);
      if (c.spoil == 2) WriteRaw(*pair.wire.a, std::vector<uint8_t>(20, 0));
    }
    ExpectRefused(pair.server, pair.serverLog, c.reason);
  }
}

TEST(PacketLayer, SendFailsWhenThePacketCannotBeBuilt) {
  Pair pair;
  pair.clientLog.sender = &pair.client;
  pair.KeyClientToServer("aes128-cbc", "hmac-sha1", true);
  uint32_t before = pair.client.OutgoingSequence();
  std::vector<uint8_t> huge(kMaxInflatedPayload + 1, 'q');
  huge[0] = 94;
  IKwSsh2PacketBuffer buf;
  std::memcpy(buf.Allocate(int32_t(huge.size())), huge.data(), huge.size());
  EXPECT_FALSE(pair.client.SendPacket(buf));
  EXPECT_EQ(pair.client.OutgoingSequence(), before);
  EXPECT_TRUE(Drain(*pair.wire.b).empty());
  EXPECT_TRUE(pair.client.IsClosed());
  EXPECT_NE(std::string(pair.client.FailureText()).find("Compressing"), std::string::npos);
  EXPECT_EQ(pair.clientLog.Count(kEventError), 1);
  EXPECT_FALSE(pair.clientLog.lockHeldDuringEvent);
  EXPECT_FALSE(pair.client.SendIgnore());
}

TEST(PacketLayer, KeyExchangeHoldsOtherPacketsUntilOurNewKeys) {
  Pair pair;
  pair.client.BeginKeyExchange();
  EXPECT_TRUE(pair.client.Flags() & kSsh2KexRunning);
  // Channel data and a service request wait; IGNORE and KEXDH_INIT go out.
  auto data = Payload(50, 1);
  ASSERT_TRUE(pair.client.SendPayload(data.data(), data.size()));
  const uint8_t service[] = {5, 0, 0, 0, 0};
  ASSERT_TRUE(pair.client.SendPayload(service, sizeof(service)));
  ASSERT_TRUE(pair.client.SendIgnore());
  const uint8_t kexdh[] = {30, 0, 0, 0, 1, 5};
  ASSERT_TRUE(pair.client.SendPayload(kexdh, sizeof(kexdh)));
  // A relay thread waiting for the exchange.
  std::atomic<bool> released{false};
  std::thread relay([&] {
    EXPECT_TRUE(pair.client.WaitForKeyExchange(nullptr));
    released = true;
  });

  const uint8_t* p;
  int32_t n;
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  EXPECT_EQ(p[0], 2);
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  EXPECT_EQ(p[0], 30);

  ASSERT_TRUE(pair.client.SendNewKeys(Keys("aes192-ctr", "hmac-sha1-96", true, true, 5)));
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(p[0], 21);
  pair.server.ActivateIncomingKeys(Keys("aes192-ctr", "hmac-sha1-96", true, false, 5));
  // The kept packets follow in their order, under the new keys.
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n)) << pair.server.FailureText();
  ASSERT_EQ(size_t(n), data.size());
  EXPECT_EQ(std::memcmp(p, data.data(), data.size()), 0);
  ASSERT_TRUE(pair.server.ReadPacket(&p, &n));
  EXPECT_EQ(p[0], 5);
  EXPECT_FALSE(released);
  pair.client.EndKeyExchange();
  relay.join();
  EXPECT_TRUE(released);
  EXPECT_FALSE(pair.client.Flags() & kSsh2KexRunning);
}

TEST(PacketLayer, CloseWakesReaderAndWaitingSender) {
  Pair pair;
  pair.client.BeginKeyExchange();
  std::thread relay([&] { EXPECT_FALSE(pair.client.WaitForKeyExchange(nullptr)); });
  std::thread reader([&] {
    const uint8_t* p;
    int32_t n;
    EXPECT_FALSE(pair.client.ReadPacket(&p, &n));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pair.client.Close();
  relay.join();
  reader.join();
  EXPECT_TRUE(pair.client.IsClosed());
  EXPECT_EQ(pair.clientLog.Count(kEventError), 0);  // a stop is not a protocol fault
}
