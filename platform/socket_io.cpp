/*
 * Runs socket calls so that a thread sleeps in poll() on the socket together with its wake
 * descriptor, where Shutdown() can reach it. Sends and receives try the call with MSG_DONTWAIT and
 * go back to WaitSocket when the kernel has no room or no data. Each failure is turned into a
 * status, and IoFailure stores the matching Winsock number for the calling thread. Because a
 * shut-down socket also yields errors and zero reads, the flag is checked again before such a
 * result is reported.
 */
#include "platform/socket_io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win_error.h"

namespace qvn {
namespace {

// Reads the flags first and changes only O_NONBLOCK, so the descriptor's other status flags
// survive.
bool SetBlocking(SOCKET fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

// kOk and kClosed fall to the default case and leave the thread's last error as it was; err counts
// only for kError.
IoStatus IoFailure(IoStatus status, int err) {
  switch (status) {
    case IoStatus::kTimedOut: WSASetLastError(WSAETIMEDOUT); break;
    case IoStatus::kStopped: WSASetLastError(WSAEINTR); break;
    case IoStatus::kError: WSASetLastError(WsaErrorFromErrno(err)); break;
    default: break;
  }
  return status;
}

IoStatus WaitSocket(SharedSocket& s, short events, Deadline deadline) {
  for (;;) {
    if (s.IsShutDown()) return IoFailure(IoStatus::kStopped);
    pollfd p[2] = {{s.fd(), events, 0}, {s.WakeFd(), POLLIN, 0}};
    // The time-out is asked for again on every pass, so a wait resumed after EINTR still follows
    // the caller's deadline.
    int r = ::poll(p, 2, deadline.PollTimeoutMs());
    if (r < 0) {
      if (errno == EINTR) continue;
      return IoFailure(IoStatus::kError, errno);
    }
    // Tested before r == 0, so a Shutdown() that arrives just as the time runs out is reported as
    // kStopped, not kTimedOut.
    if (s.IsShutDown() || (p[1].revents & POLLIN)) return IoFailure(IoStatus::kStopped);
    if (r == 0) return IoFailure(IoStatus::kTimedOut);
    // poll() flags a descriptor that is not open in revents instead of failing, so the error
    // number has to be supplied here.
    if (p[0].revents & POLLNVAL) return IoFailure(IoStatus::kError, EBADF);
    if (p[0].revents) return IoStatus::kOk;
  }
}

WaitResult WaitSocketOrEvent(SharedSocket& s, short events, const PollEvent& event,
                             Deadline deadline) {
  for (;;) {
    if (s.IsShutDown()) {
      IoFailure(IoStatus::kStopped);
      return WaitResult::kStopped;
    }
    pollfd p[3] = {{s.fd(), events, 0}, {s.WakeFd(), POLLIN, 0}, {event.fd(), POLLIN, 0}};
    int r = ::poll(p, 3, deadline.PollTimeoutMs());
    if (r < 0) {
      if (errno == EINTR) continue;
      IoFailure(IoStatus::kError, errno);
      return WaitResult::kError;
    }
    // Checked ahead of the stop and the socket, which gives the event its priority once poll() has
    // returned; a Shutdown() seen before poll() still comes first.
    if (p[2].revents & POLLIN) return WaitResult::kEventSet;
    if (s.IsShutDown() || (p[1].revents & POLLIN)) {
      IoFailure(IoStatus::kStopped);
      return WaitResult::kStopped;
    }
    if (r == 0) {
      IoFailure(IoStatus::kTimedOut);
      return WaitResult::kTimedOut;
    }
    if (p[0].revents) return WaitResult::kSocketReady;
  }
}

IoStatus ConnectSocket(SharedSocket& s, const sockaddr_in& address, Deadline deadline) {
  if (s.IsShutDown()) return IoFailure(IoStatus::kStopped);
  if (!SetBlocking(s.fd(), false)) return IoFailure(IoStatus::kError, errno);
  int r;
  do {
    r = ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno != EINPROGRESS) {
    // Saved because the fcntl calls in SetBlocking may overwrite errno.
    int err = errno;
    SetBlocking(s.fd(), true);
    return IoFailure(IoStatus::kError, err);
  }
  if (r != 0) {
    // EINPROGRESS means the handshake is still running; the socket turns writable when it ends,
    // whether it succeeded or failed.
    IoStatus waited = WaitSocket(s, POLLOUT, deadline);
    if (waited != IoStatus::kOk) {
      SetBlocking(s.fd(), true);
      return waited;
    }
    int err = 0;
    socklen_t len = sizeof(err);
    // SO_ERROR tells the two outcomes apart. A refused connection also ends the wait with kOk, and
    // ECONNREFUSED is then read here and becomes WSAECONNREFUSED.
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) {
      SetBlocking(s.fd(), true);
      return IoFailure(IoStatus::kError, err);
    }
  }
  if (s.IsShutDown()) return IoFailure(IoStatus::kStopped);
  if (!SetBlocking(s.fd(), true)) return IoFailure(IoStatus::kError, errno);
  return IoStatus::kOk;
}

// The deadline matters only while the send buffer is full; data the kernel takes at once goes out
// without looking at it. With n of 0 the result is kOk and the socket is not touched.
IoResult SendAll(SharedSocket& s, const void* data, size_t n, Deadline deadline) {
  IoResult result;
  auto* p = static_cast<const uint8_t*>(data);
  while (result.bytes < n) {
    if (s.IsShutDown()) {
      result.status = IoFailure(IoStatus::kStopped);
      return result;
    }
    // MSG_DONTWAIT moves all blocking into WaitSocket, where Shutdown() can wake it, and
    // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE. If 4 of 10 bytes are
    // taken, the next pass sends 6 from p + 4.
    ssize_t sent = ::send(s.fd(), p + result.bytes, n - result.bytes, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      result.bytes += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      IoStatus waited = WaitSocket(s, POLLOUT, deadline);
      if (waited != IoStatus::kOk) {
        result.status = waited;
        return result;
      }
      continue;
    }
    result.status = s.IsShutDown() ? IoFailure(IoStatus::kStopped)
                                   : IoFailure(IoStatus::kError, sent < 0 ? errno : EPIPE);
    return result;
  }
  return result;
}

// result->bytes is written only when data came, so the caller passes in a fresh IoResult.
bool ReceiveNow(SharedSocket& s, void* buffer, size_t max, IoResult* result) {
  const ssize_t got = ::recv(s.fd(), buffer, max, MSG_DONTWAIT);
  if (got > 0) {
    result->status = IoStatus::kOk;
    result->bytes = static_cast<size_t>(got);
    return true;
  }
  if (got == 0) {
    // A local shutdown also makes recv return 0, so the flag decides between kStopped and the
    // peer's orderly close.
    result->status = s.IsShutDown() ? IoFailure(IoStatus::kStopped) : IoStatus::kClosed;
    return true;
  }
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return false;
  result->status = s.IsShutDown() ? IoFailure(IoStatus::kStopped) : IoFailure(IoStatus::kError, errno);
  return true;
}

IoResult ReceiveSome(SharedSocket& s, void* buffer, size_t max, Deadline deadline) {
  IoResult result;
  for (;;) {
    IoStatus waited = WaitSocket(s, POLLIN, deadline);
    if (waited != IoStatus::kOk) {
      result.status = waited;
      return result;
    }
    // Readiness is only a hint: if the read finds nothing after all, the loop waits again under
    // the same deadline.
    if (ReceiveNow(s, buffer, max, &result)) return result;
  }
}

IoResult ReceiveExactly(SharedSocket& s, void* buffer, size_t n, Deadline deadline) {
  IoResult result;
  auto* p = static_cast<uint8_t*>(buffer);
  // The condition never lets a read of 0 bytes through, whose 0 result could pass for a close. If
  // 5 of 8 bytes arrive and the peer then closes, the result is kClosed with bytes at 5.
  while (result.bytes < n) {
    IoResult part = ReceiveSome(s, p + result.bytes, n - result.bytes, deadline);
    result.bytes += part.bytes;
    if (!part.ok()) {
      result.status = part.status;
      return result;
    }
  }
  return result;
}

std::shared_ptr<SharedSocket> AcceptConnection(SharedSocket& listener, sockaddr_in* peer,
                                               Deadline deadline, IoStatus* status) {
  IoStatus dummy;
  IoStatus& st = status ? *status : dummy;
  for (;;) {
    st = WaitSocket(listener, POLLIN, deadline);
    if (st != IoStatus::kOk) return nullptr;
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    SOCKET fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call, an empty queue or a client that gave up while queued says nothing
      // against the listener, so the wait goes on.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED) {
        continue;
      }
      st = listener.IsShutDown() ? IoFailure(IoStatus::kStopped) : IoFailure(IoStatus::kError, errno);
      return nullptr;
    }
    if (peer) *peer = addr;
    auto s = SharedSocket::Adopt(fd);
    if (!s) {
      // Set directly because Adopt() has already stored the last error, which IoFailure would
      // replace.
      st = IoStatus::kError;
      return nullptr;
    }
    st = IoStatus::kOk;
    return s;
  }
}

void EnsureSendBuffer(SharedSocket& s, int bytes) {
  int current = 0;
  socklen_t len = sizeof(current);
  // Linux reports twice the size that was set, so after a request for 65536 a second one normally
  // reads 131072 and changes nothing.
  if (::getsockopt(s.fd(), SOL_SOCKET, SO_SNDBUF, &current, &len) == 0 && current < bytes) {
    ::setsockopt(s.fd(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
  }
}

std::shared_ptr<SharedSocket> AcceptWaitingConnection(SharedSocket& listener, sockaddr_in* peer) {
  if (listener.IsShutDown()) return nullptr;
  sockaddr_in addr{};
  socklen_t len = sizeof(addr);
  // accept4 is called without a poll() before it, so the listener itself must be non-blocking or
  // this call would wait for a client.
  const SOCKET fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
  if (fd < 0) return nullptr;
  if (peer) *peer = addr;
  return SharedSocket::Adopt(fd);
}

}  // namespace qvn
