#pragma once
// Sockets. SOCKET is a POSIX descriptor; INVALID_SOCKET (-1) means none.
//
// The closing rule of the whole program: a thread blocked on a socket is
// woken with Shutdown(), never by closing the descriptor under it, and the
// descriptor is closed only when no thread can use it any more. Otherwise the
// number could be reused by a new socket or file while a thread still reads
// or writes "its" descriptor.
//
//   - SocketHandle: the single owner of a descriptor that only one thread
//     uses (a listener being set up, a test helper). Closes on destruction.
//   - SharedSocket: a descriptor that several threads reach (the gateway
//     connection, a forwarded connection, a listener with its accept
//     thread). Hold it by shared_ptr. Any thread may call Shutdown(): it
//     marks the socket closed, wakes every wait in socket_io.h on it at once,
//     and shuts the connection down (peer sees the end). The descriptor
//     itself is closed by the destructor, i.e. when the last holder lets go,
//     which is after every thread using it has dropped its reference.
//
// So where the program "closes the gateway socket" from another thread, it
// calls Shutdown() (and the holder later drops its shared_ptr).

#include <sys/socket.h>

#include <atomic>
#include <memory>

#include "platform/poll_event.h"

namespace qvn {

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

class SocketHandle {
 public:
  SocketHandle() = default;
  explicit SocketHandle(SOCKET fd) : fd_(fd) {}
  ~SocketHandle() { Reset(); }
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;
  SocketHandle(SocketHandle&& other) noexcept : fd_(other.Release()) {}
  SocketHandle& operator=(SocketHandle&& other) noexcept;

  SOCKET get() const { return fd_; }
  bool valid() const { return fd_ != INVALID_SOCKET; }
  SOCKET Release();
  void Reset(SOCKET fd = INVALID_SOCKET);

 private:
  SOCKET fd_ = INVALID_SOCKET;
};

class SharedSocket {
  struct Private {};

 public:
  // A new IPv4 TCP socket (socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  // null with WSAGetLastError() set when the system refuses.
  static std::shared_ptr<SharedSocket> CreateTcp();
  // Takes ownership of an open descriptor (an accepted connection); null
  // (descriptor closed) when the wake event cannot be made.
  static std::shared_ptr<SharedSocket> Adopt(SOCKET fd);

  SharedSocket(Private, SocketHandle fd);
  ~SharedSocket() = default;
  SharedSocket(const SharedSocket&) = delete;
  SharedSocket& operator=(const SharedSocket&) = delete;

  // The descriptor, for calls that socket_io.h does not wrap (bind, listen,
  // setsockopt, getsockname). Never close it.
  SOCKET fd() const { return fd_.get(); }
  // Any thread, any number of times: marks closed, wakes waiters, shuts the
  // connection down.
  void Shutdown();
  bool IsShutDown() const { return shutDown_.load(std::memory_order_acquire); }
  // Readable once Shutdown() was called; waits poll it beside fd().
  int WakeFd() const { return wake_.fd(); }

 private:
  SocketHandle fd_;
  PollEvent wake_;
  std::atomic<bool> shutDown_{false};
};

}  // namespace qvn
