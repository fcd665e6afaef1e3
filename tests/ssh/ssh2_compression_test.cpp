// The deflate stream is compared with python's zlib (compressobj() with
// flush(Z_PARTIAL_FLUSH) after each packet, the same settings); the inflate
// side reads streams made the same way.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "ssh/algorithms/ssh2_compression.h"
#include "support/hex_text.h"

using namespace qvn;
using qvn::test::FromHex;
using qvn::test::ToHex;

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string ChannelLines() {
  std::string out;
  for (int i = 0; i < 200; ++i) out += "channel data " + std::to_string(i) + "\n";
  return out;
}

struct Packet {
  std::string payload;
  const char* compressed;
};

const std::vector<Packet>& Stream() {
  static const std::vector<Packet> packets = {
      {Repeat("hello hello hello zlib\n", 10), "789cca48cdc9c957c84022ab723293b83286973040"},
      {"^", "00c50104"},
      {ChannelLines(),
       "20abde71c404a2280ae65ec52ca10f0d342c67648fe4c09ac8fb979d52842f3be273ebe7efcfefefaf3f1fbf3eff7e7e8c1f8fb3e7b93dcff93cf7e7793ccff379aee7793dcf9b0cb3e88ab0288bb4688bb8a88bbce8dbe8db7c6ef46df46df46df46df46df46df46df44dfa267dd3174bdfa46fd237e99bf44dfa267d3b7d3b7d3b7dbb5f1e7d3b7d3b7d3b7d3b7d3b7d077d077d077d077d87bf067d077d077d077d077d277d277d277d277d277da7ff2e7d277d277d277d8bbe45dfa26fd1b7e85bf42dc785be45dfa2efa2efa2efa2efa2efa2efa2efa2ef72fde8bbe8bbe9bbe9bbe9bbe9bbe9bbe9bbe9bbe9bb9de7d73e3bd0c3851e4ef470a387233d5ce9e14c0f777a38d4c3d2372596be307969f2e2e4e5c90b9497282f523425514955929574256149599296b42571495d9297f4258149619298342691496592997426a14969929ab426b1496d929bf426c14971929c3427d14975929d7427e14979929eb427f1497d929ff427014a8192a03428114a8592a17428214a8992a2b428314a8d92a3f428414a9192a43429514a9592a57429614a9992a6b429714a9d92a7f429814aa192a8fe1bf54f"},
  };
  return packets;
}

// A deflate stream of the given payloads, one partial flush per payload.
std::vector<std::vector<uint8_t>> Deflated(const std::vector<std::string>& payloads) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
  std::vector<std::vector<uint8_t>> out;
  for (const std::string& p : payloads) {
    std::vector<uint8_t> buf(p.size() + 1024);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p.data()));
    z.avail_in = static_cast<uInt>(p.size());
    z.next_out = buf.data();
    z.avail_out = static_cast<uInt>(buf.size());
    EXPECT_EQ(deflate(&z, Z_PARTIAL_FLUSH), Z_OK);
    EXPECT_EQ(z.avail_in, 0u);
    buf.resize(buf.size() - z.avail_out);
    out.push_back(buf);
  }
  deflateEnd(&z);
  return out;
}

}  // namespace

TEST(Ssh2Compression, DeflateStreamMatchesPythonZlibPacketByPacket) {
  auto c = CreateCompression("zlib", true);
  ASSERT_TRUE(c);
  EXPECT_STREQ(c->GetName(), "zlib");
  IKwSsh2PacketBuffer out;
  for (const Packet& p : Stream()) {
    ASSERT_EQ(c->Compress(out, reinterpret_cast<const uint8_t*>(p.payload.data()), p.payload.size()),
              CompressionStatus::kOk);
    EXPECT_EQ(ToHex(out.payload(), size_t(out.payloadLength)), p.compressed);
    EXPECT_EQ(out.length, 5 + out.payloadLength);
  }
}

TEST(Ssh2Compression, InflateReadsPythonStreamAndGrowsItsOutput) {
  auto d = CreateCompression("ZLIB", false);
  ASSERT_TRUE(d);
  for (const Packet& p : Stream()) {
    auto in = FromHex(p.compressed);
    const uint8_t* data = in.data();
    size_t length = in.size();
    ASSERT_EQ(d->Decompress(data, length), CompressionStatus::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), p.payload);
  }
  // 300000 bytes from a few hundred: the output grows far past twice the
  // input and comes back whole in one piece.
  std::string big(300000, 'a');
  for (size_t i = 0; i < big.size(); i += 1000) big[i] = static_cast<char>('b' + i % 7);
  auto stream = Deflated({"x", big});
  auto d2 = CreateCompression("zlib", false);
  for (size_t i = 0; i < stream.size(); ++i) {
    const uint8_t* data = stream[i].data();
    size_t length = stream[i].size();
    ASSERT_EQ(d2->Decompress(data, length), CompressionStatus::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), i ? big : "x");
  }
}

TEST(Ssh2Compression, OutputPastTheLimitIsAnErrorNotACutMessage) {
  std::string atLimit(kMaxInflatedPayload, 'z');
  std::string pastLimit(kMaxInflatedPayload + 1, 'z');
  {
    auto stream = Deflated({atLimit});
    auto d = CreateCompression("zlib", false);
    const uint8_t* data = stream[0].data();
    size_t length = stream[0].size();
    ASSERT_EQ(d->Decompress(data, length), CompressionStatus::kOk);
    EXPECT_EQ(length, kMaxInflatedPayload);
  }
  {
    auto stream = Deflated({pastLimit});
    auto d = CreateCompression("zlib", false);
    const uint8_t* data = stream[0].data();
    size_t length = stream[0].size();
    EXPECT_EQ(d->Decompress(data, length), CompressionStatus::kTooLarge);
  }
  auto c = CreateCompression("zlib", true);
  IKwSsh2PacketBuffer out;
  EXPECT_EQ(c->Compress(out, reinterpret_cast<const uint8_t*>(pastLimit.data()), pastLimit.size()),
            CompressionStatus::kTooLarge);
}

TEST(Ssh2Compression, CorruptStreamIsAnError) {
  auto good = Deflated({"first payload", Repeat("second payload ", 40)});
  std::vector<uint8_t> flipped = good[1];
  flipped[1] ^= 0xFF;
  std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // A stream that announces its end: an SSH stream never ends while in use.
  z_stream z{};
  deflateInit(&z, Z_DEFAULT_COMPRESSION);
  std::vector<uint8_t> ended(64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>("tail"));
  z.avail_in = 4;
  z.next_out = ended.data();
  z.avail_out = 64;
  deflate(&z, Z_FINISH);
  ended.resize(64 - z.avail_out);
  deflateEnd(&z);
  struct Case {
    const char* label;
    bool afterGoodPacket;
    std::vector<uint8_t> bad;
  };
  const Case cases[] = {{"flipped second packet", true, flipped},
                        {"garbage after a good packet", true, garbage},
                        {"stream end", false, ended}};
  for (const Case& c : cases) {
    auto d = CreateCompression("zlib", false);
    if (c.afterGoodPacket) {
      const uint8_t* data = good[0].data();
      size_t length = good[0].size();
      ASSERT_EQ(d->Decompress(data, length), CompressionStatus::kOk);
    }
    const uint8_t* data = c.bad.data();
    size_t length = c.bad.size();
    EXPECT_EQ(d->Decompress(data, length), CompressionStatus::kCorrupt) << c.label;
  }
}

TEST(Ssh2Compression, FactoryAndDirections) {
  EXPECT_EQ(CreateCompression("none", true), nullptr);
  EXPECT_EQ(CreateCompression("zlib@openssh.com", false), nullptr);
  EXPECT_EQ(CreateCompression("zlib ", true), nullptr);
  auto out = CreateCompression("Zlib", true);
  auto in = CreateCompression("zlib", false);
  IKwSsh2PacketBuffer buf;
  const uint8_t* data = nullptr;
  size_t n = 0;
  EXPECT_EQ(in->Compress(buf, nullptr, 0), CompressionStatus::kWrongDirection);
  EXPECT_EQ(out->Decompress(data, n), CompressionStatus::kWrongDirection);
}
