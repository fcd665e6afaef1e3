#pragma once
// Plain blocking loopback sockets for the load generator and the sink. The
// measuring side deliberately shares no code with the engine it measures.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qvn::bench {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Every blocking call on a bench socket gives up after this many seconds, so
// a stalled tunnel fails the case instead of hanging the run.
inline constexpr int kIoTimeoutSeconds = 120;

// A connected socket to 127.0.0.1:port with TCP_NODELAY and the I/O time-out;
// invalid with *error set on failure.
Fd ConnectLoopback(int port, std::string* error);
// A listening socket on 127.0.0.1:port (0: any free port, written to *port).
Fd ListenLoopback(int* port, std::string* error);
// A port on 127.0.0.1 that nothing listens on at the moment of the call.
int FreeLoopbackPort();

void TuneConnected(int fd);
bool SendAll(int fd, const void* data, size_t n);
// Exactly n bytes; false on end of stream, error or time-out.
bool RecvAll(int fd, void* data, size_t n);

// SOCKS 5 without authentication, CONNECT to 127.0.0.1:destPort, waiting for
// each reply as an ordinary client does. False with *error on any refusal.
bool Socks5Connect(int fd, int destPort, std::string* error);

// Raises the soft limit of open descriptors to 65536 or the hard limit (processes
// started afterwards inherit it): a thousand tunnelled connections need more
// than the usual 1024.
void RaiseDescriptorLimit();

}  // namespace qvn::bench
