/*
 * Looks for repeated cipher blocks in one packet and tests the CRC of the pattern each repeated
 * value forms. The first loop finds repeats through a hash table, and a packet without any is
 * passed at once; the later loops combine position CRCs by value and report a zero result.
 */
#include "ssh/ssh1/ssh1_insertion_detector.h"

#include <cstring>

#include "ssh/ssh1/ssh1_crc32.h"

namespace qvn {

namespace {

constexpr size_t kBlock = 8;

uint64_t BlockAt(const uint8_t* data, size_t index) {
  uint64_t v;
  std::memcpy(&v, data + index * kBlock, kBlock);
  return v;
}

}  // namespace

bool Ssh1InsertionDetector::Detect(const uint8_t* data, size_t length) {
  if (length % kBlock != 0) return true;
  const size_t n = length / kBlock;
  if (n < 2 || !data) return false;

  // A power of two at least twice the block count keeps half the slots free, so probing always
  // ends. For n = 10 the size is 32 and the shift 59, which takes the top 5 bits of the product.
  size_t size = 16;
  while (size < 2 * n) size *= 2;
  const size_t mask = size - 1;
  int shift = 64;
  for (size_t s = size; s > 1; s >>= 1) --shift;
  slots_.assign(size, 0);
  repeats_.clear();
  // Old entries may stay, because firstOf_ is read only for blocks that this call has put in
  // repeats_.
  if (firstOf_.size() < n) firstOf_.resize(n);
  for (size_t j = 0; j < n; ++j) {
    const uint64_t value = BlockAt(data, j);
    size_t h = size_t((value * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    for (;;) {
      const uint32_t slot = slots_[h];
      if (slot == 0) {
        slots_[h] = uint32_t(j + 1);
        break;
      }
      if (BlockAt(data, slot - 1) == value) {
        firstOf_[j] = slot - 1;
        repeats_.push_back(uint32_t(j));
        break;
      }
      h = (h + 1) & mask;
    }
  }
  if (repeats_.empty()) return false;

  // The CRC of a pattern with a single 1 at block i: the byte 1, then the
  // zeros of the rest of that block and of every later block.
  positionCrc_.resize(n);
  const uint8_t one = 1;
  uint32_t crc = AdvanceSsh1Crc32OverZeros(ComputeSsh1Crc32(&one, 1), kBlock - 1);
  // Runs from the last block back, adding 8 zero bytes per step, so each position costs the same
  // however long the packet is.
  for (size_t i = n; i-- > 0;) {
    positionCrc_[i] = crc;
    crc = AdvanceSsh1Crc32OverZeros(crc, kBlock);
  }
  patternCrc_.resize(n);
  repeated_.assign(n, 0);
  for (uint32_t j : repeats_) {
    const uint32_t first = firstOf_[j];
    // The first occurrence is not in repeats_, so it is added once, when its first repeat turns
    // up. A value at blocks 2, 5 and 7 gives the XOR of position CRCs 2, 5 and 7, kept at index 2.
    if (!repeated_[first]) {
      repeated_[first] = 1;
      patternCrc_[first] = positionCrc_[first];
    }
    patternCrc_[first] ^= positionCrc_[j];
  }
  for (uint32_t j : repeats_) {
    if (patternCrc_[firstOf_[j]] == 0) return true;
  }
  return false;
}

}  // namespace qvn
