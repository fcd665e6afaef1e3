#pragma once
// ComputeSsh1Crc32: the check value of an SSH1 packet: the reflected CRC-32
// of polynomial 0xEDB88320 with initial value 0 and no final inversion
// ("123456789" gives 0x2DFD2D88, an empty range 0).

#include <cstddef>
#include <cstdint>

namespace qvn {

uint32_t ComputeSsh1Crc32(const uint8_t* data, size_t length);

// The same register run on over `zeros` zero bytes: the CRC of a range
// followed by that many zero bytes.
uint32_t AdvanceSsh1Crc32OverZeros(uint32_t crc, size_t zeros);

}  // namespace qvn
