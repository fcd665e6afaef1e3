#include "fuzz/support/fake_peer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qvn::fuzz {

namespace {

// A failure of the machine, not of the code under test: stop the run
// loudly rather than let every input pass untested.
[[noreturn]] void Fatal(const char* what) {
  std::perror(what);
  std::abort();
}

void RaiseBuffer(int fd, int option) {
  int bytes = 1 << 20;
  // As root the limit of the system does not apply; otherwise take what it gives.
  if (setsockopt(fd, SOL_SOCKET, option == SO_SNDBUF ? SO_SNDBUFFORCE : SO_RCVBUFFORCE, &bytes,
                 sizeof(bytes)) != 0) {
    setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof(bytes));
  }
}

}  // namespace

FakePeer::FakePeer() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) Fatal("socketpair");
  peer_.Reset(fds[1]);
  socket_ = SharedSocket::Adopt(fds[0]);
  if (!socket_) Fatal("SharedSocket::Adopt");
  RaiseBuffer(fds[1], SO_SNDBUF);
  RaiseBuffer(fds[0], SO_RCVBUF);
  if (fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) Fatal("fcntl");
}

size_t FakePeer::Send(const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  size_t sent = 0;
  while (sent < n) {
    ssize_t r = send(peer_.get(), p + sent, n - sent, MSG_NOSIGNAL);
    if (r > 0) {
      sent += size_t(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // buffer full (or the code's end is gone): the rest is cut
    }
  }
  return sent;
}

void FakePeer::EndSending() { shutdown(peer_.get(), SHUT_WR); }

std::string FakePeer::Drain() {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t r = recv(peer_.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (r > 0) {
      out.append(buffer, size_t(r));
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return out;
}

}  // namespace qvn::fuzz
