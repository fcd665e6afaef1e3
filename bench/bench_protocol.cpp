/*
 * Packs the request and the upload answer into fixed-size blocks and back, shifting byte by byte
 * so the layout is the same on a host of either byte order. Each Encode and its Decode must keep
 * the same offsets.
 */
#include "bench/bench_protocol.h"

namespace qvn::bench {

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  uint32_t v = 0;
  // Starts at the top byte: 01 02 00 00 gives 0x0201.
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint64_t GetLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void Request::Encode(uint8_t out[kSize]) const {
  std::memcpy(out, kMagic, 4);
  PutLe32(out + 4, static_cast<uint32_t>(mode));
  PutLe64(out + 8, length);
  PutLe64(out + 16, seed);
}

bool Request::Decode(const uint8_t in[kSize]) {
  if (std::memcmp(in, kMagic, 4) != 0) return false;
  uint32_t m = GetLe32(in + 4);
  // Tested before the cast so that mode holds a named Mode.
  if (m < 1 || m > 5) return false;
  mode = static_cast<Mode>(m);
  length = GetLe64(in + 8);
  seed = GetLe64(in + 16);
  return true;
}

void UploadResult::Encode(uint8_t out[kSize]) const {
  PutLe64(out, received);
  PutLe64(out + 8, mismatch);
}

void UploadResult::Decode(const uint8_t in[kSize]) {
  received = GetLe64(in);
  mismatch = GetLe64(in + 8);
}

}  // namespace qvn::bench
