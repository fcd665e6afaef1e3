#pragma once
// Local clients of a tunnel's listeners, for forwarding tests: plain TCP
// connections, SOCKS 5 CONNECT through a dynamic mapping, and checked echo
// transfers (every byte compared by SHA-256) one at a time or many at once.
// Every wait has a deadline.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/socket.h"

namespace qvn::test {

// A local TCP client of a mapping; null when the connect failed.
std::shared_ptr<SharedSocket> ConnectLocal(int port, int receiveBuffer = 0);
bool SendBytes(SharedSocket& s, const std::string& bytes);
// Exactly n bytes (fewer on time-out or end).
std::string ReadBytes(SharedSocket& s, size_t n, int timeoutMs = 10000);
// True when the peer closed (a read gives end of stream or a reset) within the time.
bool ReadsEnd(SharedSocket& s, int timeoutMs = 10000);
std::string PatternBytes(size_t n, uint32_t seed);

// A SOCKS 5 CONNECT to 127.0.0.1:port through a dynamic mapping; the reply
// code (0 success), or -1 when no reply came.
int Socks5Connect(SharedSocket& s, int port);

// Sends `size` pattern bytes and reads the echo at the same time, then
// half-closes and waits for the end; true when the echo's SHA-256 matches
// what was sent and the end came. *why says what went wrong.
bool EchoTransfer(SharedSocket& s, size_t size, uint32_t seed, std::string* why);

// `count` clients at once, each on its own thread and connection (from
// `connect`, null for none), client i echoing size + i * 997 bytes; fails
// the test (EXPECT) listing every client that went wrong.
void ManyEchoes(int count, size_t size, const std::function<std::shared_ptr<SharedSocket>(int)>& connect);

// An echo that never ends by itself: one thread sends a repeating pattern
// until its sends fail, another reads the echo and checks every byte, until
// the connection ends. For faults in the middle of a transfer.
class EndlessEcho {
 public:
  explicit EndlessEcho(std::shared_ptr<SharedSocket> socket);
  ~EndlessEcho();
  EndlessEcho(const EndlessEcho&) = delete;
  EndlessEcho& operator=(const EndlessEcho&) = delete;

  // True once at least n bytes came back.
  bool WaitForEchoed(uint64_t n, int timeoutMs = 20000) const;
  // True once both directions have ended (the connection was closed or reset).
  bool WaitForEnd(int timeoutMs = 20000);
  // Ends in order: no more sends, EOF, then the rest of the echo up to the
  // end; true when the end came within the time.
  bool Finish(int timeoutMs = 20000);
  uint64_t echoed() const { return echoed_.load(); }
  // Every byte that came back was the one sent at that offset.
  bool intact() const { return intact_.load(); }

 private:
  std::shared_ptr<SharedSocket> socket_;
  std::string block_;
  std::atomic<uint64_t> echoed_{0};
  std::atomic<bool> intact_{true};
  std::atomic<int> ended_{0};
  std::atomic<bool> finishing_{false};
  std::thread writer_;
  std::thread reader_;
};

}  // namespace qvn::test
