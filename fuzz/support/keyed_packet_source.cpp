#include "fuzz/support/keyed_packet_source.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ssh/codec/ssh_writer.h"

namespace qvn::fuzz {

namespace {

struct AlgorithmSet {
  const char* cipher;
  const char* mac;  // empty: none
  bool zlib;
};

// Block sizes 8 and 16, chained and stream ciphers, MACs of 12, 16 and 20
// bytes and none, with and without compression.
constexpr AlgorithmSet kSets[] = {
    {"aes128-ctr", "hmac-sha1", false},    {"aes128-cbc", "hmac-md5", false},
    {"3des-cbc", "hmac-sha1-96", false},   {"arcfour", "hmac-md5-96", false},
    {"blowfish-cbc", "", false},           {"aes256-ctr", "hmac-ripemd160", true},
    {"aes128-cbc", "hmac-sha1", true},     {"cast128-cbc", "hmac-sha1", true},
};

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "keyed packet source: %s\n", what);
  std::abort();
}

std::vector<uint8_t> Material(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 29);
  return v;
}

}  // namespace

size_t KeyedPacketSource::AlgorithmCount() { return sizeof(kSets) / sizeof(kSets[0]); }

KeyedPacketSource::KeyedPacketSource(unsigned choice)
    : choice_(choice % AlgorithmCount()), compression_(kSets[choice_].zlib), sender_(MakeKeys(true)) {}

IKwSsh2DirectionKeys KeyedPacketSource::MakeKeys(bool sending) const {
  const AlgorithmSet& set = kSets[choice_];
  IKwSsh2DirectionKeys k;
  k.cipher = CreateCipher(set.cipher);
  if (!k.cipher) Fatal(set.cipher);
  auto key = Material(size_t(k.cipher->KeyLength()), 0x31);
  auto iv = Material(size_t(k.cipher->IvLength()), 0x47);
  if (!k.cipher->SetKey(key.data(), iv.data(), sending)) Fatal("cipher key");
  if (*set.mac) {
    k.mac = CreateMac(set.mac);
    if (!k.mac) Fatal(set.mac);
    auto macKey = Material(size_t(k.mac->keyLength), 0x5B);
    if (!k.mac->SetKey(macKey.data())) Fatal("MAC key");
  }
  if (set.zlib) {
    k.compression = CreateCompression("zlib", sending);
    if (!k.compression) Fatal("zlib");
  }
  return k;
}

IKwSsh2DirectionKeys KeyedPacketSource::ReaderKeys() const { return MakeKeys(false); }

std::string KeyedPacketSource::Describe() const {
  const AlgorithmSet& set = kSets[choice_];
  return std::string(set.cipher) + " " + (*set.mac ? set.mac : "none") + " " + (set.zlib ? "zlib" : "none");
}

int KeyedPacketSource::BlockSize() const {
  int block = sender_.cipher->BlockSize();
  return block > 8 ? block : 8;
}

void KeyedPacketSource::AddRawPacket(const uint8_t* plain, size_t n, std::string& wire) {
  size_t block = size_t(BlockSize());
  size_t whole = (n + block - 1) / block * block;
  if (whole == 0) whole = block;
  std::vector<uint8_t> packet(whole, 0);
  if (n) std::memcpy(packet.data(), plain, n);
  std::vector<uint8_t> mac;
  if (sender_.mac) {
    mac.resize(size_t(sender_.mac->macLength));
    if (!sender_.mac->Compute(mac.data(), sequence_, packet.data(), packet.size())) Fatal("MAC");
  }
  if (!sender_.cipher->Crypt(packet.data(), packet.data(), packet.size())) Fatal("encrypt");
  ++sequence_;
  wire.append(reinterpret_cast<const char*>(packet.data()), packet.size());
  wire.append(reinterpret_cast<const char*>(mac.data()), mac.size());
}

bool KeyedPacketSource::AddPayload(const uint8_t* payload, size_t n, std::string& wire) {
  IKwSsh2PacketBuffer compressed;
  const uint8_t* body = payload;
  size_t bodyLength = n;
  if (sender_.compression) {
    if (sender_.compression->Compress(compressed, payload, n) != CompressionStatus::kOk) return false;
    body = compressed.payload();
    bodyLength = size_t(compressed.payloadLength);
  }
  size_t block = size_t(BlockSize());
  size_t padding = block - (bodyLength + 5) % block;
  if (padding < 4) padding += block;
  std::vector<uint8_t> plain(5 + bodyLength + padding, 0);
  StoreUint32(plain.data(), uint32_t(1 + bodyLength + padding));
  plain[4] = static_cast<uint8_t>(padding);
  if (bodyLength) std::memcpy(plain.data() + 5, body, bodyLength);
  AddRawPacket(plain.data(), plain.size(), wire);
  return true;
}

}  // namespace qvn::fuzz
