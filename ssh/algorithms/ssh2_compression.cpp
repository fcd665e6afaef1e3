/*
 * Runs the zlib streams of SSH2 packet compression, one object for each direction.
 * CreateCompression hands out an object only if its zlib stream could be set up. Compress and
 * Decompress feed one packet at a time into the lasting stream and enlarge the output until the
 * whole packet is through. Since later packets refer back to earlier data, packets must be
 * processed in connection order.
 */
#include "ssh/algorithms/ssh2_compression.h"

#include <cstring>
#include <new>

#include "platform/secure_wipe.h"
#include "ssh/codec/ascii_name.h"

namespace qvn {

const char* CompressionStatusText(CompressionStatus status) {
  switch (status) {
    case CompressionStatus::kOk: return "no error";
    case CompressionStatus::kCorrupt: return "corrupt compressed data";
    case CompressionStatus::kTooLarge: return "decompressed payload too large";
    case CompressionStatus::kNoMemory: return "out of memory";
    case CompressionStatus::kWrongDirection: return "compression used in the wrong direction";
  }
  return "unknown error";
}

// Each leaf overrides only its own direction, so a call in the other one ends in these defaults.
CompressionStatus IKwSSH_v2_Compression::Compress(IKwSsh2PacketBuffer&, const uint8_t*, size_t) {
  return CompressionStatus::kWrongDirection;
}

CompressionStatus IKwSSH_v2_Compression::Decompress(const uint8_t*&, size_t&) {
  return CompressionStatus::kWrongDirection;
}

IKwSSH_v2_Compression_zlib_deflate::IKwSSH_v2_Compression_zlib_deflate(int level) {
  // The stream starts zeroed, which gives zlib null allocator fields and so its default allocator.
  ok_ = deflateInit(&stream_, level) == Z_OK;
}

IKwSSH_v2_Compression_zlib_deflate::~IKwSSH_v2_Compression_zlib_deflate() {
  // Only a stream that was set up may be ended.
  if (ok_) deflateEnd(&stream_);
}

CompressionStatus IKwSSH_v2_Compression_zlib_deflate::Compress(IKwSsh2PacketBuffer& out, const uint8_t* in,
                                                               size_t n) {
  if (!ok_) return CompressionStatus::kNoMemory;
  // Checked before zlib sees any input, so the stream has not moved when this is returned.
  if (n > kMaxInflatedPayload) return CompressionStatus::kTooLarge;
  // Room for incompressible data and the flush marker; grown if ever short.
  size_t area = n + n / 64 + 64;
  if (!out.Allocate(static_cast<int32_t>(area))) return CompressionStatus::kNoMemory;
  stream_.next_in = const_cast<Bytef*>(in);
  stream_.avail_in = static_cast<uInt>(n);
  size_t produced = 0;
  for (;;) {
    // Set again on each turn, because Extend may move the payload.
    stream_.next_out = out.payload() + produced;
    stream_.avail_out = static_cast<uInt>(area - produced);
    int r = deflate(&stream_, Z_PARTIAL_FLUSH);
    produced = area - stream_.avail_out;
    if (r != Z_OK && r != Z_BUF_ERROR) return CompressionStatus::kCorrupt;
    // Input used up is not enough: a full output area may mean that flushed bytes are still
    // waiting inside zlib. Space left over shows that the flush is complete. If the output fitted
    // exactly, the next turn yields Z_BUF_ERROR with space free and ends here.
    if (stream_.avail_in == 0 && stream_.avail_out > 0) break;
    if (produced > kMaxInflatedPayload) return CompressionStatus::kTooLarge;
    if (!out.Extend(1024)) return CompressionStatus::kNoMemory;
    area += 1024;
  }
  out.payloadLength = static_cast<int32_t>(produced);
  out.length = IKwSsh2PacketBuffer::kHeader + out.payloadLength;
  return CompressionStatus::kOk;
}

IKwSSH_v2_Compression_zlib_inflate::IKwSSH_v2_Compression_zlib_inflate() {
  ok_ = inflateInit(&stream_) == Z_OK;
}

IKwSSH_v2_Compression_zlib_inflate::~IKwSSH_v2_Compression_zlib_inflate() {
  if (ok_) inflateEnd(&stream_);
  if (output_) {
    SecureWipe(output_, capacity_);
    delete[] output_;
  }
}

// Makes room for n bytes and carries over the first keep bytes; it never shrinks. The old block
// stays in place if the allocation fails, and is wiped before release because it held decrypted
// payload.
bool IKwSSH_v2_Compression_zlib_inflate::Grow(size_t n, size_t keep) {
  if (n <= capacity_) return true;
  uint8_t* block = new (std::nothrow) uint8_t[n];
  if (!block) return false;
  if (output_) {
    if (keep) std::memcpy(block, output_, keep);
    SecureWipe(output_, capacity_);
    delete[] output_;
  }
  output_ = block;
  capacity_ = n;
  return true;
}

CompressionStatus IKwSSH_v2_Compression_zlib_inflate::Decompress(const uint8_t*& data, size_t& length) {
  if (!ok_) return CompressionStatus::kNoMemory;
  // One byte beyond the limit tells "exactly at the limit" from "past it".
  constexpr size_t kCeiling = kMaxInflatedPayload + 1;
  // The first guess is twice the input, within 1024 and the ceiling: 100 bytes get 1024, 3000 get
  // 6000.
  size_t want = length * 2 < 1024 ? 1024 : length * 2;
  if (want > kCeiling) want = kCeiling;
  // Nothing is kept, as the previous packet's output is no longer needed.
  if (!Grow(want, 0)) return CompressionStatus::kNoMemory;
  stream_.next_in = const_cast<Bytef*>(data);
  stream_.avail_in = static_cast<uInt>(length);
  size_t produced = 0;
  for (;;) {
    stream_.next_out = output_ + produced;
    stream_.avail_out = static_cast<uInt>(capacity_ - produced);
    int r = inflate(&stream_, Z_PARTIAL_FLUSH);
    produced = capacity_ - stream_.avail_out;
    if (produced > kMaxInflatedPayload) return CompressionStatus::kTooLarge;
    if (r == Z_OK || r == Z_BUF_ERROR) {
      if (stream_.avail_out > 0) {
        // Z_BUF_ERROR with output space left means no progress was possible:
        // all input is used, or the data stops in the middle of a block.
        if (stream_.avail_in == 0) break;
        if (r == Z_BUF_ERROR) return CompressionStatus::kCorrupt;
        continue;
      }
      // The output is full, so more may be pending even with no input left. Capacity doubles up to
      // the ceiling, and the bytes produced so far move along.
      size_t next = capacity_ * 2 > kCeiling ? kCeiling : capacity_ * 2;
      if (next <= capacity_) return CompressionStatus::kTooLarge;
      if (!Grow(next, produced)) return CompressionStatus::kNoMemory;
      continue;
    }
    // Z_STREAM_END is corrupt too: an SSH stream never ends while in use.
    return CompressionStatus::kCorrupt;
  }
  data = output_;
  length = produced;
  return CompressionStatus::kOk;
}

std::unique_ptr<IKwSSH_v2_Compression> CreateCompression(std::string_view name, bool outgoing) {
  if (!EqualsAsciiNoCase(name, "zlib")) return nullptr;
  if (outgoing) {
    auto d = std::unique_ptr<IKwSSH_v2_Compression_zlib_deflate>(new (std::nothrow) IKwSSH_v2_Compression_zlib_deflate);
    // An object whose zlib setup failed is dropped here, so callers see null rather than a stream
    // that cannot work.
    if (!d || !d->ok()) return nullptr;
    return d;
  }
  auto i = std::unique_ptr<IKwSSH_v2_Compression_zlib_inflate>(new (std::nothrow) IKwSSH_v2_Compression_zlib_inflate);
  if (!i || !i->ok()) return nullptr;
  return i;
}

}  // namespace qvn
