/*
 * Opens and drives blocking IPv4 loopback sockets. New descriptors are held in an Fd, so an early
 * return closes what was opened, and a failed connect or listen returns an invalid Fd with the
 * reason in *error. SendAll and RecvAll turn partial transfers into all-or-nothing results;
 * Socks5Connect runs its handshake over them and leaves the descriptor ready for payload.
 */
#include "bench/bench_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qvn::bench {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Call it straight after the failing call, as a later one may overwrite errno.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

void Fd::Reset(int fd) {
  // fd must not be the descriptor already held: that one is closed here.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

void TuneConnected(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  timeval tv{kIoTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

Fd ConnectLoopback(int port, std::string* error) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    *error = Errno("socket");
    return Fd();
  }
  // Set before connecting because on Linux the send time-out also bounds connect().
  TuneConnected(fd.get());
  sockaddr_in a = Loopback(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    *error = Errno("connect");
    return Fd();
  }
  return fd;
}

Fd ListenLoopback(int* port, std::string* error) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) {
    *error = Errno("socket");
    return Fd();
  }
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  // With *port 0 the kernel picks the port at bind, and getsockname reads it back into a.
  sockaddr_in a = Loopback(*port);
  socklen_t len = sizeof(a);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      ::listen(fd.get(), 4096) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    *error = Errno("listen");
    return Fd();
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Binds without listening and releases the port on return, so the number is not reserved for the
// caller. 0 means failure.
int FreeLoopbackPort() {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return 0;
  sockaddr_in a = Loopback(0);
  socklen_t len = sizeof(a);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
      ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    return 0;
  }
  return ntohs(a.sin_port);
}

bool SendAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL makes a closed peer an error return here instead of a SIGPIPE, which would end
    // the process.
    ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool RecvAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t k = ::recv(fd, p, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool Socks5Connect(int fd, int destPort, std::string* error) {
  const uint8_t hello[3] = {5, 1, 0};
  // Holds the longest remainder read below: a 255-byte name and 2 port bytes, 257 in all.
  uint8_t reply[262];
  if (!SendAll(fd, hello, sizeof(hello)) || !RecvAll(fd, reply, 2)) {
    *error = "SOCKS greeting: no answer";
    return false;
  }
  if (reply[0] != 5 || reply[1] != 0) {
    *error = "SOCKS greeting refused";
    return false;
  }
  // The port goes high byte first: 8080 is sent as 0x1F, 0x90.
  uint8_t req[10] = {5, 1, 0, 1, 127, 0, 0, 1, static_cast<uint8_t>(destPort >> 8),
                     static_cast<uint8_t>(destPort & 0xFF)};
  if (!SendAll(fd, req, sizeof(req)) || !RecvAll(fd, reply, 4)) {
    *error = "SOCKS connect: no answer";
    return false;
  }
  if (reply[0] != 5 || reply[1] != 0) {
    *error = "SOCKS connect refused, reply " + std::to_string(reply[1]);
    return false;
  }
  // The bound address is not used but must be read to its end, or its bytes would be taken for the
  // first payload.
  size_t rest = 0;
  switch (reply[3]) {
    case 1: rest = 4 + 2; break;
    case 4: rest = 16 + 2; break;
    case 3:
      if (!RecvAll(fd, reply, 1)) {
        *error = "SOCKS connect: short reply";
        return false;
      }
      rest = reply[0] + 2u;
      break;
    default:
      *error = "SOCKS connect: unknown address type " + std::to_string(reply[3]);
      return false;
  }
  if (!RecvAll(fd, reply, rest)) {
    *error = "SOCKS connect: short reply";
    return false;
  }
  return true;
}

void RaiseDescriptorLimit() {
  constexpr rlim_t kWanted = 65536;
  rlimit r{};
  // Only ever raises the limit: soft 1024 with hard 4096 becomes 4096, and a soft limit of 65536
  // or more stays.
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < kWanted && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max < kWanted ? r.rlim_max : kWanted;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

}  // namespace qvn::bench
