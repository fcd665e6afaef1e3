/*
 * Moves a descriptor from creation or adoption into a shared holder, so that its last owner closes
 * it and Shutdown() only ends the traffic and wakes the waiters.
 */
#include "platform/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win_error.h"

namespace qvn {

SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
  if (this != &other) Reset(other.Release());
  return *this;
}

SOCKET SocketHandle::Release() {
  SOCKET fd = fd_;
  fd_ = INVALID_SOCKET;
  return fd;
}

void SocketHandle::Reset(SOCKET fd) {
  if (fd_ != INVALID_SOCKET) ::close(fd_);
  fd_ = fd;
}

// The constructor is public for make_shared, but the private tag type keeps outside code on
// CreateTcp() and Adopt().
SharedSocket::SharedSocket(Private, SocketHandle fd) : fd_(std::move(fd)) {}

std::shared_ptr<SharedSocket> SharedSocket::CreateTcp() {
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    WSASetLastError(WsaErrorFromErrno(errno));
    return nullptr;
  }
  return Adopt(fd);
}

std::shared_ptr<SharedSocket> SharedSocket::Adopt(SOCKET fd) {
  SocketHandle owned(fd);
  if (!owned.valid()) {
    WSASetLastError(WSAENOTSOCK);
    return nullptr;
  }
  auto s = std::make_shared<SharedSocket>(Private{}, std::move(owned));
  // Ownership has already moved into s, so dropping s on this return closes the descriptor.
  if (!s->wake_.valid()) {
    WSASetLastError(WSAEMFILE);
    return nullptr;
  }
  return s;
}

void SharedSocket::Shutdown() {
  // The flag is stored before the wake event is set, so a thread woken by the event already finds
  // IsShutDown() true.
  shutDown_.store(true, std::memory_order_release);
  wake_.Set();
  ::shutdown(fd_.get(), SHUT_RDWR);
}

}  // namespace qvn
