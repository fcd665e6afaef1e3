#pragma once
// FakePeer: the far end of a connection, for targets whose parser reads from
// a socket (proxy replies, identification lines, SSH2 packets). It is one
// end of a local stream socket pair; the code under test gets the other end
// as a SharedSocket. The target queues the peer's bytes and then ends the
// peer's sending half, so a parser that wants more than the input holds
// sees the end of the stream at once instead of waiting: no input can make
// a target hang except a real hang in the code.
//
// What the code sends is kept in the socket until Drain() collects it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/socket.h"

namespace qvn::fuzz {

class FakePeer {
 public:
  FakePeer();
  FakePeer(const FakePeer&) = delete;
  FakePeer& operator=(const FakePeer&) = delete;

  // The end that the code under test reads and writes.
  const std::shared_ptr<SharedSocket>& socket() const { return socket_; }

  // Queues bytes as if the peer had sent them. Inputs longer than the
  // socket's buffer (about 1 MiB) are cut there; gives the bytes queued.
  size_t Send(const void* data, size_t n);
  size_t Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }
  // The peer stops sending: reads past the queued bytes see the end.
  void EndSending();
  // Queues the bytes and ends sending.
  void SendAndEnd(const void* data, size_t n) {
    Send(data, n);
    EndSending();
  }

  // Everything the code has sent since the last call, without waiting.
  std::string Drain();

 private:
  std::shared_ptr<SharedSocket> socket_;
  SocketHandle peer_;
};

}  // namespace qvn::fuzz
