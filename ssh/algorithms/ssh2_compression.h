#pragma once
// IKwSSH_v2_Compression: "zlib" compression of one direction of an SSH2
// connection. Each object runs one continuous zlib stream (window 15 bits,
// default level), never reset between packets and flushed with
// Z_PARTIAL_FLUSH at the end of every packet; a key exchange replaces the
// objects with the keys, so the streams start afresh with new keys.
//
// A payload that cannot be compressed, a corrupt compressed payload, or one
// that would inflate past kMaxInflatedPayload bytes is an error that ends the
// connection: the stream cannot go on after it, and handing an empty or cut
// message to the layers above would lose or corrupt data.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ssh/codec/ssh2_packet_buffer.h"

namespace qvn {

inline constexpr size_t kMaxInflatedPayload = 0xA0000;

enum class CompressionStatus { kOk, kCorrupt, kTooLarge, kNoMemory, kWrongDirection };

// A short text for the log line of a failed status.
const char* CompressionStatusText(CompressionStatus status);

class IKwSSH_v2_Compression {
 public:
  virtual ~IKwSSH_v2_Compression() = default;
  virtual const char* GetName() const { return "zlib"; }
  // Compresses the n payload bytes into out, which becomes a packet buffer
  // whose payload is the compressed bytes.
  virtual CompressionStatus Compress(IKwSsh2PacketBuffer& out, const uint8_t* in, size_t n);
  // Inflates a received payload; on success data and length describe the
  // output, held by the object until the next call.
  virtual CompressionStatus Decompress(const uint8_t*& data, size_t& length);
};

class IKwSSH_v2_Compression_zlib_deflate final : public IKwSSH_v2_Compression {
 public:
  // SSH2 runs zlib's default level; the SSH1 client the level the user chose.
  explicit IKwSSH_v2_Compression_zlib_deflate(int level = Z_DEFAULT_COMPRESSION);
  ~IKwSSH_v2_Compression_zlib_deflate() override;
  bool ok() const { return ok_; }
  CompressionStatus Compress(IKwSsh2PacketBuffer& out, const uint8_t* in, size_t n) override;

 private:
  z_stream stream_{};
  bool ok_ = false;
};

class IKwSSH_v2_Compression_zlib_inflate final : public IKwSSH_v2_Compression {
 public:
  IKwSSH_v2_Compression_zlib_inflate();
  ~IKwSSH_v2_Compression_zlib_inflate() override;
  bool ok() const { return ok_; }
  CompressionStatus Decompress(const uint8_t*& data, size_t& length) override;

 private:
  bool Grow(size_t n, size_t keep);

  z_stream stream_{};
  bool ok_ = false;
  uint8_t* output_ = nullptr;  // kept from packet to packet; wiped when replaced
  size_t capacity_ = 0;
};

// "zlib" (case ignored): a deflate object for the outgoing direction, an
// inflate object for the incoming one; null for any other name.
std::unique_ptr<IKwSSH_v2_Compression> CreateCompression(std::string_view name, bool outgoing);

}  // namespace qvn
