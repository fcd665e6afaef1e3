#pragma once
// KeyedPacketSource: the gateway's sending half of a keyed SSH2 connection.
// It holds a cipher, a MAC and optionally zlib, keyed with the same fixed
// keys as the incoming objects it hands to the reader under test, and turns
// plaintext packets into the bytes the wire carries.
//
//  - AddRawPacket takes packet_length, padding_length, payload and padding
//    exactly as the input wrote them, encrypts them and appends the right
//    MAC: the reader's checks behind decryption and the MAC (lengths,
//    padding, compressed payloads) then meet hostile values that a wrong
//    MAC would otherwise hide.
//  - AddPayload builds a well-formed packet around a payload (compressed
//    when zlib is on), for parsers of messages that arrive under keys.
//
// Both count the sequence number as the reader does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ssh/transport/ssh2_transport.h"

namespace qvn::fuzz {

class KeyedPacketSource {
 public:
  // Number of algorithm sets; a choice is taken modulo this.
  static size_t AlgorithmCount();

  explicit KeyedPacketSource(unsigned choice);

  // The incoming direction for the reader, keyed like this source.
  IKwSsh2DirectionKeys ReaderKeys() const;
  // "cipher mac compression", for seed files and messages.
  std::string Describe() const;
  int BlockSize() const;
  bool Compressing() const { return compression_; }

  // The first n bytes of plain are the packet; a length that is not a whole
  // number of cipher blocks is filled up with zero bytes.
  void AddRawPacket(const uint8_t* plain, size_t n, std::string& wire);
  // False when the payload cannot be compressed (never for sane sizes).
  bool AddPayload(const uint8_t* payload, size_t n, std::string& wire);

 private:
  IKwSsh2DirectionKeys MakeKeys(bool sending) const;

  unsigned choice_;
  bool compression_;
  IKwSsh2DirectionKeys sender_;
  uint32_t sequence_ = 0;
};

}  // namespace qvn::fuzz
