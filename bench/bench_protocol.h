#pragma once
// What the load generator and the sink say to each other through the tunnel.
//
// Every connection starts with one Request from the load generator. Then:
//   kUpload   the client sends `length` pattern bytes of `seed`; the sink
//             checks them and answers one UploadResult when all arrived (or
//             at the first wrong byte, then closes).
//   kDownload the sink sends `length` pattern bytes of `seed`, then closes
//             its side; the client checks them.
//   kEcho     the client sends `length` pattern bytes; the sink checks them
//             and sends each piece back as it arrives; the client checks the
//             echo. A wrong byte makes the sink close early.
//   kHold     the sink answers one byte (kHoldReady) at once and then keeps
//             the connection open until the client closes it.
//   kHalfClose the client sends `length` pattern bytes and shuts down its
//             sending side; the sink checks them and, once it has seen the
//             end of the stream, answers kHalfCloseAnswerSize bytes and
//             closes (a request/response exchange whose request ends at
//             the end of the stream).
// All integers are little-endian.

#include <cstdint>
#include <cstring>

namespace qvn::bench {

enum class Mode : uint32_t { kUpload = 1, kDownload = 2, kEcho = 3, kHold = 4, kHalfClose = 5 };

inline constexpr char kMagic[4] = {'Q', 'V', 'N', 'B'};
inline constexpr uint8_t kHoldReady = 'H';

struct Request {
  Mode mode = Mode::kUpload;
  uint64_t length = 0;
  uint64_t seed = 0;

  static constexpr size_t kSize = 24;
  void Encode(uint8_t out[kSize]) const;
  // False when the bytes are not a request.
  bool Decode(const uint8_t in[kSize]);
};

struct UploadResult {
  uint64_t received = 0;
  uint64_t mismatch = ~uint64_t{0};  // offset of the first wrong byte, or none

  static constexpr size_t kSize = 16;
  void Encode(uint8_t out[kSize]) const;
  void Decode(const uint8_t in[kSize]);
};

// The sink's 8-byte answer to a half-closed request: the bytes it received
// intact before the end of the stream.
inline constexpr size_t kHalfCloseAnswerSize = 8;

void PutLe32(uint8_t* p, uint32_t v);
void PutLe64(uint8_t* p, uint64_t v);
uint32_t GetLe32(const uint8_t* p);
uint64_t GetLe64(const uint8_t* p);

}  // namespace qvn::bench
