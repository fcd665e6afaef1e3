#include "fuzz/support/ssh1_packet_source.h"

#include "fuzz/support/fuzz_check.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/ssh1/ssh1_crc32.h"

namespace qvn::fuzz {

namespace {

constexpr uint8_t kKey[32] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                              0xCC, 0xDD, 0xEE, 0xF0, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67,
                              0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF1, 0x02};

std::unique_ptr<IKwSSH_v1_Cipher> MakeCipher(int kind) {
  static const char* const names[] = {nullptr, "des", "3des", "blowfish"};
  if (kind < 1 || kind > 3) return nullptr;
  std::unique_ptr<IKwSSH_v1_Cipher> cipher = CreateSsh1Cipher(names[kind]);
  FUZZ_CHECK(cipher && cipher->SetKey(kKey));
  return cipher;
}

void AppendUint32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreUint32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

Ssh1PacketSource::Ssh1PacketSource(int cipher, bool compression) : cipherKind_(cipher), cipher_(MakeCipher(cipher)) {
  if (compression) deflate_ = std::make_unique<IKwSSH_v2_Compression_zlib_deflate>(6);
}

std::unique_ptr<IKwSSH_v1_Cipher> Ssh1PacketSource::ReaderCipher() const { return MakeCipher(cipherKind_); }

void Ssh1PacketSource::Encipher(std::string& body) {
  if (cipher_) FUZZ_CHECK(cipher_->Encrypt(reinterpret_cast<uint8_t*>(body.data()), body.size()));
}

void Ssh1PacketSource::AddPayload(const uint8_t* payload, size_t n, std::string& wire) {
  std::string data(reinterpret_cast<const char*>(payload), n);
  if (deflate_) {
    FUZZ_CHECK(deflate_->Compress(compressed_, payload, n) == CompressionStatus::kOk);
    data.assign(reinterpret_cast<const char*>(compressed_.payload()), size_t(compressed_.payloadLength));
  }
  const uint32_t length = uint32_t(data.size()) + 4;
  std::string body(8 - length % 8, '\x5C');
  body += data;
  AppendUint32(body, ComputeSsh1Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  Encipher(body);
  AppendUint32(wire, length);
  wire += body;
}

void Ssh1PacketSource::AddRawPacket(uint32_t length, const uint8_t* bytes, size_t n, bool fixCrc, std::string& wire) {
  std::string body(reinterpret_cast<const char*>(bytes), n);
  body.resize((body.size() + 7) / 8 * 8, '\0');
  if (fixCrc && body.size() >= 8) {
    uint8_t* b = reinterpret_cast<uint8_t*>(body.data());
    StoreUint32(b + body.size() - 4, ComputeSsh1Crc32(b, body.size() - 4));
  }
  Encipher(body);
  AppendUint32(wire, length);
  wire += body;
}

}  // namespace qvn::fuzz
