/*
 * Turns a host text into an IPv4 address and makes one TCP connection to it, with a single
 * deadline covering both the look-up and the connect. ConnectTcpHost creates the socket and hands
 * it to ConnectTcpHostOn, which resolves first and then connects. While connecting, a helper
 * thread turns the stop event into a shutdown of the socket.
 */
#include "ssh/link/tcp_connect.h"

#include <netinet/in.h>
#include <poll.h>

#include <cerrno>
#include <system_error>

#include <thread>

#include "platform/name_resolver.h"
#include "platform/socket_io.h"
#include "platform/win_error.h"

namespace qvn {

bool ResolveConnectAddress(const char* host, const PollEvent* stop, Deadline deadline, uint32_t* address) {
  uint32_t found = 0;
  if (!host || !*host) {
    WSASetLastError(WSAHOST_NOT_FOUND);
    return false;
  }
  if (!ParseIPv4Address(host, &found)) {
    ResolveStatus status = ResolveHostIPv4(host, stop, &found, deadline);
    if (status == ResolveStatus::kStopped) WSASetLastError(WSAEINTR);
    if (status != ResolveStatus::kFound) return false;
  }
  if (found == 0) {
    WSASetLastError(WSAEADDRNOTAVAIL);
    return false;
  }
  *address = found;
  return true;
}

std::shared_ptr<SharedSocket> ConnectTcpHost(const char* host, uint16_t port, const PollEvent* stop,
                                             Deadline deadline) {
  std::shared_ptr<SharedSocket> socket = SharedSocket::CreateTcp();
  if (!socket || !ConnectTcpHostOn(*socket, host, port, stop, deadline)) return nullptr;
  return socket;
}

bool ConnectTcpHostOn(SharedSocket& socket, const char* host, uint16_t port, const PollEvent* stop,
                      Deadline deadline) {
  uint32_t address = 0;
  if (!ResolveConnectAddress(host, stop, deadline, &address)) return false;
  // The look-up can take a while, and another thread may have shut the socket down meanwhile; no
  // attempt is started then.
  if (socket.IsShutDown()) {
    WSASetLastError(WSAEINTR);
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(port);
  if (!stop) return ConnectSocket(socket, to, deadline) == IoStatus::kOk;
  // A stop during the attempt shuts the socket down, which ends the wait.
  PollEvent done;
  std::thread watcher;
  try {
    watcher = std::thread([&] {
      pollfd p[2] = {{stop->fd(), POLLIN, 0}, {done.fd(), POLLIN, 0}};
      while (::poll(p, 2, -1) < 0 && errno == EINTR) {
      }
      if (stop->IsSet()) socket.Shutdown();
    });
  } catch (const std::system_error&) {
    // No thread: the deadline alone bounds the attempt.
  }
  IoStatus status = stop->IsSet() ? IoStatus::kStopped : ConnectSocket(socket, to, deadline);
  // Wakes the watcher when no stop came; without it the join below would wait on. The join is
  // needed because the thread refers to locals of this call.
  done.Set();
  if (watcher.joinable()) watcher.join();
  // A stop that races with a successful connect still counts as a stop, since the watcher may
  // already have shut the socket down.
  if (status == IoStatus::kOk && stop->IsSet()) {
    WSASetLastError(WSAEINTR);
    return false;
  }
  return status == IoStatus::kOk;
}

}  // namespace qvn
