#pragma once
// Ssh1PacketSource: the server's half of an SSH1 connection for the packet
// targets: well-formed packets around payloads (enciphered, and compressed
// when the reader compresses), and raw packets whose length word and body
// the input writes, enciphered as they are, so the checks behind the
// decipherer (CRC, lengths, inflate) meet hostile values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ssh/algorithms/ssh2_compression.h"
#include "ssh/codec/ssh2_packet_buffer.h"
#include "ssh/ssh1/ssh1_cipher.h"

namespace qvn::fuzz {

class Ssh1PacketSource {
 public:
  // cipher: 0 none, 1 "des", 2 "3des", 3 "blowfish".
  Ssh1PacketSource(int cipher, bool compression);

  void AddPayload(const uint8_t* payload, size_t n, std::string& wire);
  // The length word as given, then the body rounded up to whole blocks;
  // with fixCrc its last 4 bytes become the CRC of the rest.
  void AddRawPacket(uint32_t length, const uint8_t* body, size_t n, bool fixCrc, std::string& wire);

  // The reader's cipher, keyed as this one (null without a cipher).
  std::unique_ptr<IKwSSH_v1_Cipher> ReaderCipher() const;
  bool compression() const { return deflate_ != nullptr; }

 private:
  void Encipher(std::string& body);

  int cipherKind_;
  std::unique_ptr<IKwSSH_v1_Cipher> cipher_;
  std::unique_ptr<IKwSSH_v2_Compression_zlib_deflate> deflate_;
  IKwSsh2PacketBuffer compressed_;
};

}  // namespace qvn::fuzz
