#pragma once
// IKwReceiveBuffer: what a packet layer has read from its socket and not
// yet taken apart. Reads take as much as the socket has (up to the free
// room), so a burst of packets costs one call; the block grows to fit the
// largest packet asked for, and what it held is wiped when it is replaced
// or freed (packets carry passwords).

#include <cstddef>
#include <cstdint>

#include "platform/reply_poller.h"
#include "platform/socket.h"
#include "platform/socket_io.h"

namespace qvn {

class IKwReceiveBuffer {
 public:
  // The first block's size, and how much a larger one gets beyond the need.
  IKwReceiveBuffer(size_t initialSize, size_t growth) : initialSize_(initialSize), growth_(growth) {}
  ~IKwReceiveBuffer();
  IKwReceiveBuffer(const IKwReceiveBuffer&) = delete;
  IKwReceiveBuffer& operator=(const IKwReceiveBuffer&) = delete;

  size_t Available() const { return end_ - start_; }
  // The first byte not taken yet (valid until the next Reserve or Receive).
  uint8_t* Data() { return block_ + start_; }
  void Consume(size_t n) { start_ += n; }
  // Moves up to `n` buffered bytes to `out`; how many there were.
  size_t Take(uint8_t* out, size_t n);
  void Clear() { start_ = end_ = 0; }
  // Room for `need` bytes from Data(): what is buffered moves to the front,
  // or into a larger block. False when no block can be had.
  bool Reserve(size_t need);
  // One read into the free room once the socket is readable.
  IoResult Receive(SharedSocket& socket);
  // The same through the poller of the connection's reader.
  IoResult Receive(SharedSocket& socket, ReplyPoller& poller);
  // Bytes read elsewhere (past an identification line) join the buffer.
  bool Append(const uint8_t* data, size_t n);

 private:
  const size_t initialSize_;
  const size_t growth_;
  uint8_t* block_ = nullptr;
  size_t capacity_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace qvn
