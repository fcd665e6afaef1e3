// The SSH1 binary packet layer on its own: the CRC-32, the framing of what
// we send, the refusal of malformed input before anything is taken from it,
// and the insertion-attack detector. Keyed packets and compression are
// checked against the independent test server (ssh1_handshake_test.cpp).

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/socket_io.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/session/session_callback.h"
#include "ssh/ssh1/ssh1_crc32.h"
#include "ssh/ssh1/ssh1_insertion_detector.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"
#include "userauth_harness.h"

using namespace qvn;
using namespace qvn::test;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// An unkeyed packet as a server would write it: length, zero padding,
// payload, CRC.
Bytes PlainPacket(const Bytes& payload) {
  const uint32_t length = uint32_t(payload.size()) + 4;
  Bytes body(8 - length % 8, 0);
  body.insert(body.end(), payload.begin(), payload.end());
  Bytes crc = Be32(ComputeSsh1Crc32(body.data(), body.size()));
  body.insert(body.end(), crc.begin(), crc.end());
  Bytes out = Be32(length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Our engine on one end of a socket pair; the test plays the server on the
// other end with raw bytes.
struct PacketLink {
  PacketLink() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ours = SharedSocket::Adopt(fds[0]);
    theirs = SharedSocket::Adopt(fds[1]);
    params.callback = UiRecorder::Callback;
    params.callbackUserData = &ui;
    engine.Attach(ours, &prefs, &params);
  }
  void Send(const Bytes& bytes) { ASSERT_TRUE(SendAll(*theirs, bytes.data(), bytes.size()).ok()); }
  Bytes Receive(size_t n) {
    Bytes out(n);
    IoResult got = ReceiveExactly(*theirs, out.data(), n, Deadline::AfterMs(5000));
    out.resize(got.bytes);
    return out;
  }

  UiRecorder ui;
  IKwConnectionParams params;
  IKwSsh1Prefs prefs;
  IKwSSH_v1 engine;
  std::shared_ptr<SharedSocket> ours, theirs;
};

}  // namespace

TEST(Ssh1Packet, Crc32KnownAnswers) {
  const std::string nine = "123456789";
  EXPECT_EQ(ComputeSsh1Crc32(reinterpret_cast<const uint8_t*>(nine.data()), nine.size()), 0x2DFD2D88u);
  EXPECT_EQ(ComputeSsh1Crc32(nullptr, 0), 0u);
  // Running on over zeros is the CRC of the range with the zeros behind it.
  Bytes padded(nine.begin(), nine.end());
  padded.resize(padded.size() + 13, 0);
  EXPECT_EQ(AdvanceSsh1Crc32OverZeros(0x2DFD2D88u, 13), ComputeSsh1Crc32(padded.data(), padded.size()));
}

// What goes on the wire before keys: length, 1 to 8 zero padding bytes,
// payload, CRC over padding and payload.
TEST(Ssh1Packet, WrittenPacketsAreFramedWithLengthPaddingAndCrc) {
  struct Case {
    Bytes payload;
    uint32_t length;
    size_t padding;
  } cases[] = {
      {{32, 1, 2}, 7, 1},     // L = 7: one padding byte
      {{32, 0, 0, 0}, 8, 8},  // L = 8: eight
      {{14}, 5, 3},
  };
  for (const Case& c : cases) {
    PacketLink link;
    IKwSsh1PacketBuffer packet;
    uint8_t* p = packet.Allocate(int32_t(c.payload.size()));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, c.payload.data(), c.payload.size());
    ASSERT_TRUE(link.engine.WritePacket(packet));
    Bytes wire = link.Receive(4 + c.padding + c.payload.size() + 4);
    EXPECT_EQ(wire, PlainPacket(c.payload));
    EXPECT_EQ(LoadUint32(wire.data()), c.length);
  }
}

// Malformed input is refused before a byte of it is used, with its line,
// and closes the engine: nothing is read again from a stream that lost its
// place.
TEST(Ssh1Packet, MalformedInputClosesTheEngine) {
  Bytes good = PlainPacket({kSsh1MsgIgnore, 0, 0, 0, 0});
  Bytes badCrc = good;
  badCrc.back() ^= 1;
  struct Case {
    const char* why;
    Bytes bytes;
    bool closeAfter;
    Ssh1ReadFault fault;
    const char* line;  // the error line, if any
  } cases[] = {
      {"length 4", Be32(4), false, Ssh1ReadFault::kBadLength, "Received a packet with a bad length (4 bytes)."},
      {"length 262145", Be32(262145), false, Ssh1ReadFault::kBadLength,
       "Received a packet with a bad length (262145 bytes)."},
      {"length 0xFFFFFFFF", Be32(0xFFFFFFFF), false, Ssh1ReadFault::kBadLength,
       "Received a packet with a bad length (4294967295 bytes)."},
      {"check bytes", badCrc, false, Ssh1ReadFault::kBadCrc, "Corrupted check bytes on input."},
      {"cut in the middle", Bytes(good.begin(), good.begin() + 7), true, Ssh1ReadFault::kClosed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PacketLink link;
    link.Send(c.bytes);
    if (c.closeAfter) ::shutdown(link.theirs->fd(), SHUT_WR);
    const uint8_t* payload = nullptr;
    int32_t n = 0;
    EXPECT_FALSE(link.engine.ReadPacket(&payload, &n));
    EXPECT_EQ(link.engine.LastReadFault(), c.fault);
    EXPECT_TRUE(link.engine.IsClosed());
    EXPECT_FALSE(link.engine.ReadPacket(&payload, &n));
    std::vector<std::string> log = link.ui.Log();
    if (c.line) {
      EXPECT_EQ(log, std::vector<std::string>{std::string("[ ERROR   ] ") + c.line});
      // The server was told why: DISCONNECT with the same text.
      Bytes text(c.line, c.line + std::strlen(c.line));
      Bytes payloadOut = {kSsh1MsgDisconnect};
      Bytes len = Be32(uint32_t(text.size()));
      payloadOut.insert(payloadOut.end(), len.begin(), len.end());
      payloadOut.insert(payloadOut.end(), text.begin(), text.end());
      EXPECT_EQ(link.Receive(PlainPacket(payloadOut).size()), PlainPacket(payloadOut));
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

// Waits pass over IGNORE, DEBUG and empty payloads; any other message ends
// the wait after being dispatched. DISCONNECT reasons are collected.
TEST(Ssh1Packet, WaitsAndTheDispatcher) {
  PacketLink link;
  Bytes reason = {kSsh1MsgDisconnect, 0, 0, 0, 3, 'b', 'y', 'e'};
  link.Send(PlainPacket({kSsh1MsgIgnore, 0, 0, 0, 1, 'x'}));
  link.Send(PlainPacket({kSsh1MsgDebug, 0, 0, 0, 0}));
  link.Send(PlainPacket({kSsh1SmsgSuccess}));
  link.Send(PlainPacket({kSsh1SmsgFailure}));
  const uint8_t* payload = nullptr;
  int32_t n = 0;
  EXPECT_TRUE(link.engine.WaitForMessage(&n, &payload, kSsh1SmsgSuccess));
  EXPECT_FALSE(link.engine.WaitForMessage(&n, &payload, kSsh1SmsgSuccess));
  EXPECT_FALSE(link.engine.IsClosed());

  // Two reasons, when both reach the dispatcher, are joined by CR LF; the
  // engine reads nothing after the first.
  link.engine.DispatchMessage(int32_t(reason.size()), reason.data());
  Bytes second = {kSsh1MsgDisconnect, 0, 0, 0, 5, 'a', 'g', 'a', 'i', 'n'};
  link.engine.DispatchMessage(int32_t(second.size()), second.data());
  EXPECT_STREQ(link.engine.collectedServerText.GetString(), "bye\r\nagain");
  EXPECT_TRUE(link.engine.IsClosed());
  // A reason that runs past its message is not taken.
  PacketLink other;
  Bytes cut = {kSsh1MsgDisconnect, 0, 0, 0, 9, 'x'};
  other.engine.DispatchMessage(int32_t(cut.size()), cut.data());
  EXPECT_STREQ(other.engine.collectedServerText.GetString(), "");
}

// Disconnect acts once: one DISCONNECT on the wire, one line.
TEST(Ssh1Packet, DisconnectActsOnce) {
  PacketLink link;
  link.engine.Disconnect("first", kEventError);
  link.engine.Disconnect("second", kEventError);
  Bytes expected = PlainPacket({kSsh1MsgDisconnect, 0, 0, 0, 5, 'f', 'i', 'r', 's', 't'});
  EXPECT_EQ(link.Receive(expected.size()), expected);
  ::shutdown(link.ours->fd(), SHUT_WR);
  EXPECT_TRUE(link.Receive(1).empty());
  EXPECT_EQ(link.ui.Log(), std::vector<std::string>{"[ ERROR   ] first"});
  EXPECT_FALSE(link.engine.SendIgnore());
}

// A send that fails closes the engine: the peer is gone.
TEST(Ssh1Packet, AFailedSendClosesTheEngine) {
  PacketLink link;
  link.theirs.reset();
  // The first send may still be buffered; the peer's end makes a later one fail.
  for (int i = 0; i < 4 && !link.engine.IsClosed(); ++i) link.engine.SendIgnore();
  EXPECT_TRUE(link.engine.IsClosed());
  EXPECT_FALSE(link.engine.SendIgnore());
}

namespace {

Bytes Block(uint64_t v) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[size_t(i)] = uint8_t(v >> (8 * i));
  return b;
}

// Positions (of `count` blocks) whose single-position patterns XOR to a
// zero CRC: the trace the insertion attack leaves. Found by elimination
// over GF(2), as any 33 such 32-bit values are dependent.
std::vector<size_t> ZeroCrcPositions(size_t count) {
  auto crcOf = [count](size_t i) {
    Bytes pattern(8 * count, 0);
    pattern[8 * i] = 1;
    return ComputeSsh1Crc32(pattern.data(), pattern.size());
  };
  // basis[bit]: a value whose top bit is `bit`, and the positions it is made of.
  std::vector<std::pair<uint32_t, std::vector<bool>>> basis(32);
  for (size_t i = 0; i < count; ++i) {
    uint32_t value = crcOf(i);
    std::vector<bool> used(count, false);
    used[i] = true;
    while (value) {
      int top = 31 - __builtin_clz(value);
      if (!basis[size_t(top)].first) {
        basis[size_t(top)] = {value, used};
        break;
      }
      value ^= basis[size_t(top)].first;
      for (size_t k = 0; k < count; ++k) used[k] = used[k] != basis[size_t(top)].second[k];
    }
    if (value == 0) {
      std::vector<size_t> out;
      for (size_t k = 0; k < count; ++k)
        if (used[k]) out.push_back(k);
      return out;
    }
  }
  return {};
}

}  // namespace

TEST(Ssh1InsertionDetector, FlagsOnlyTheAttackPattern) {
  const size_t count = 64;
  std::vector<size_t> positions = ZeroCrcPositions(count);
  ASSERT_GE(positions.size(), 2u);
  auto build = [count](const std::vector<size_t>& repeatedAt) {
    Bytes data;
    for (size_t i = 0; i < count; ++i) {
      Bytes b = std::find(repeatedAt.begin(), repeatedAt.end(), i) != repeatedAt.end()
                    ? Block(0xA5A5A5A5DEADBEEFull)
                    : Block(0x1000 + i * 0x9E3779B97F4A7C15ull);
      data.insert(data.end(), b.begin(), b.end());
    }
    return data;
  };
  std::vector<size_t> someOther = {3, 17, 40};  // repeated, but the CRC of its pattern is not zero
  struct Case {
    const char* why;
    Bytes data;
    bool attack;
  } cases[] = {
      {"all blocks differ", build({}), false},
      {"a repeated block whose pattern has a non-zero CRC", build(someOther), false},
      {"the insertion pattern", build(positions), true},
      {"not a whole number of blocks", Bytes(12, 1), true},
      {"one block", Bytes(8, 7), false},
  };
  Ssh1InsertionDetector detector;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(detector.Detect(c.data.data(), c.data.size()), c.attack);
  }
  // A packet of the largest size made of one repeated block is judged in
  // one pass, as the pattern of all its positions says.
  Bytes same(kSsh1MaxPacketBody, 0x42);
  Bytes pattern(kSsh1MaxPacketBody, 0);
  for (size_t i = 0; i < pattern.size(); i += 8) pattern[i] = 1;
  EXPECT_EQ(detector.Detect(same.data(), same.size()), ComputeSsh1Crc32(pattern.data(), pattern.size()) == 0);
}
