#include "ssh/ssh1/ssh1_crc32.h"

#include <zlib.h>

#include <array>

namespace qvn {

namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

}  // namespace

uint32_t ComputeSsh1Crc32(const uint8_t* data, size_t length) {
  // zlib inverts the register before and after; starting from an inverted
  // 0 and inverting its answer leaves the plain register. zlib's routine
  // is the fast one (several bytes per step).
  uLong crc = 0xFFFFFFFFul;
  while (length > 0) {
    uInt chunk = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
    crc = crc32(crc, data, chunk);
    data += chunk;
    length -= chunk;
  }
  return static_cast<uint32_t>(~crc);
}

uint32_t AdvanceSsh1Crc32OverZeros(uint32_t crc, size_t zeros) {
  static const std::array<uint32_t, 256> table = MakeTable();
  for (size_t i = 0; i < zeros; ++i) crc = table[crc & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace qvn
