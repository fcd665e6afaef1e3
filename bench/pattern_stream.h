#pragma once
// The bytes every benchmark connection carries: a stream that is a pure
// function of (seed, position). The sender makes it on the fly and the
// receiver checks every byte it gets without keeping a copy, so a tunnel that
// loses, duplicates, reorders or alters a single byte fails the run at a known
// offset instead of passing as "fast".

#include <cstddef>
#include <cstdint>

namespace qvn::bench {

class PatternStream {
 public:
  explicit PatternStream(uint64_t seed) : seed_(seed) {}

  // Writes the next n bytes of the stream to out.
  void Fill(uint8_t* out, size_t n);
  // Compares the next n bytes of the stream with in. On the first difference
  // it returns false and keeps the offset of that byte (from the start of the
  // stream) in mismatch(); later calls keep returning false. position()
  // counts every byte checked, right or wrong.
  bool Check(const uint8_t* in, size_t n);

  uint64_t position() const { return position_; }
  bool ok() const { return mismatch_ == kNoMismatch; }
  uint64_t mismatch() const { return mismatch_; }

  static constexpr uint64_t kNoMismatch = ~uint64_t{0};

 private:
  uint64_t Word(uint64_t index) const;

  uint64_t seed_;
  uint64_t position_ = 0;
  uint64_t mismatch_ = kNoMismatch;
};

}  // namespace qvn::bench
