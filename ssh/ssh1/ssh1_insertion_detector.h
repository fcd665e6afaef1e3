#pragma once
// Ssh1InsertionDetector: the guard against the CRC-32 insertion (or
// "compensation") attack on SSH1's CBC ciphers. CRC-32 is linear, so an
// attacker who knows some plaintext can splice cipher blocks into a
// packet and still pass its check bytes, for example as forged
// CHANNEL_DATA. The splice leaves a trace: one cipher block repeated at
// positions whose pattern (8 bytes per block, the first byte 1 where the
// block holds the repeated value) has a CRC-32 of zero. A packet showing
// that trace is refused before it is deciphered.
//
// An honest peer never trips it: a repeated block has a chance of about
// n^2 / 2^65 in a packet of n blocks, and its pattern a further 2^-32 of
// having a zero CRC.
//
// The check is linear in the packet: blocks are found again through a hash
// table sized to the block count, and the CRC of each repeated value's
// pattern is the XOR of the CRCs of its single positions (the CRC is
// linear), so even a packet of identical blocks costs one pass. Buffers
// are kept from packet to packet.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvn {

class Ssh1InsertionDetector {
 public:
  // True when the cipher text shows the attack. `length` must be a whole
  // number of 8-byte blocks (anything else is refused as an attack too).
  bool Detect(const uint8_t* data, size_t length);

 private:
  std::vector<uint32_t> slots_;  // block index + 1; 0 is a free slot
  std::vector<uint32_t> firstOf_;
  std::vector<uint32_t> repeats_;  // blocks equal to an earlier one
  std::vector<uint32_t> positionCrc_;
  std::vector<uint32_t> patternCrc_;
  std::vector<uint8_t> repeated_;
};

}  // namespace qvn
