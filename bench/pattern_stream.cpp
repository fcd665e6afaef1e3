#include "bench/pattern_stream.h"

#include <array>
#include <bit>
#include <cstring>

namespace qvn::bench {
namespace {

// Word k of a stream is kTable[k mod kTableWords] XOR (seed + k * kStep).
// The table is random (splitmix64), so neighbouring words share nothing; the
// running term makes every position unique over any transfer size, so a
// block sent twice, skipped or moved never checks out. Both terms are a load
// and an add per 8 bytes: the check runs far faster than any tunnel.
constexpr size_t kTableWords = 8192;
constexpr uint64_t kStep = 0x9E3779B97F4A7C15ull;

struct Table {
  std::array<uint64_t, kTableWords> w;
  Table() {
    uint64_t s = 0x51564E4250415454ull;
    for (auto& x : w) {
      uint64_t z = (s += kStep);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      x = z ^ (z >> 31);
    }
  }
};

const Table& TheTable() {
  static const Table t;
  return t;
}

inline uint8_t ByteOf(uint64_t word, unsigned i) { return static_cast<uint8_t>(word >> (8 * i)); }

inline void StoreLe(uint8_t* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &w, 8);
  } else {
    for (unsigned b = 0; b < 8; ++b) p[b] = ByteOf(w, b);
  }
}

inline uint64_t LoadLe(const uint8_t* p) {
  uint64_t w = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&w, p, 8);
  } else {
    for (int b = 7; b >= 0; --b) w = (w << 8) | p[b];
  }
  return w;
}

}  // namespace

uint64_t PatternStream::Word(uint64_t index) const {
  return TheTable().w[index % kTableWords] ^ (seed_ + index * kStep);
}

void PatternStream::Fill(uint8_t* out, size_t n) {
  // Head up to a word boundary, whole words, then the tail: the stream is
  // the same however the caller cuts it.
  while (n > 0 && (position_ & 7) != 0) {
    *out++ = ByteOf(Word(position_ >> 3), position_ & 7);
    ++position_;
    --n;
  }
  const uint64_t* table = TheTable().w.data();
  uint64_t index = position_ >> 3;
  size_t words = n / 8;
  uint64_t run = seed_ + index * kStep;
  for (size_t done = 0; done < words;) {
    size_t t = index % kTableWords;
    size_t m = kTableWords - t < words - done ? kTableWords - t : words - done;
    for (size_t i = 0; i < m; ++i) {
      StoreLe(out + 8 * i, table[t + i] ^ run);
      run += kStep;
    }
    out += 8 * m;
    done += m;
    index += m;
  }
  position_ += 8 * words;
  n -= 8 * words;
  while (n > 0) {
    *out++ = ByteOf(Word(position_ >> 3), position_ & 7);
    ++position_;
    --n;
  }
}

bool PatternStream::Check(const uint8_t* in, size_t n) {
  if (!ok()) {
    position_ += n;
    return false;
  }
  const uint64_t end = position_ + n;
  auto fail = [&](uint64_t at) {
    mismatch_ = at;
    position_ = end;
    return false;
  };
  while (n > 0 && (position_ & 7) != 0) {
    if (*in != ByteOf(Word(position_ >> 3), position_ & 7)) return fail(position_);
    ++in;
    ++position_;
    --n;
  }
  const uint64_t* table = TheTable().w.data();
  uint64_t index = position_ >> 3;
  size_t words = n / 8;
  uint64_t run = seed_ + index * kStep;
  for (size_t done = 0; done < words;) {
    size_t t = index % kTableWords;
    size_t m = kTableWords - t < words - done ? kTableWords - t : words - done;
    // Differences are or-ed together so the loop has no branch; only a
    // failed piece is searched for its first wrong byte.
    uint64_t diff = 0;
    uint64_t r = run;
    for (size_t i = 0; i < m; ++i) {
      diff |= LoadLe(in + 8 * i) ^ table[t + i] ^ r;
      r += kStep;
    }
    if (diff != 0) {
      for (size_t i = 0; i < m; ++i) {
        uint64_t w = table[t + i] ^ (run + i * kStep);
        for (unsigned b = 0; b < 8; ++b) {
          if (in[8 * i + b] != ByteOf(w, b)) return fail(position_ + 8 * (done + i) + b);
        }
      }
    }
    run = r;
    in += 8 * m;
    done += m;
    index += m;
  }
  position_ += 8 * words;
  n -= 8 * words;
  while (n > 0) {
    if (*in != ByteOf(Word(position_ >> 3), position_ & 7)) return fail(position_);
    ++in;
    ++position_;
    --n;
  }
  return true;
}

}  // namespace qvn::bench
