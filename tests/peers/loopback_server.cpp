/*
 * Opens a listener on the loopback address, accepts on one thread and runs the handler for each
 * connection on another. The accept loop, Forget() and Stop() share the list of open sockets under
 * one mutex.
 */
#include "peers/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/socket_io.h"

namespace qvn::test {

std::shared_ptr<SharedSocket> ListenOnLoopback(int backlog, int* port) {
  auto listener = SharedSocket::CreateTcp();
  int one = 1;
  ::setsockopt(listener->fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener->fd(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(listener->fd(), backlog);
  // The zeroed address asked for port 0, so the port the system chose has to be read back.
  socklen_t len = sizeof(a);
  ::getsockname(listener->fd(), reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return listener;
}

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = ListenOnLoopback(64, &port_);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void LoopbackServer::Stop() {
  if (!acceptThread_.joinable()) return;
  listener_->Shutdown();
  acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : open_) s->Shutdown();
  }
  // Joined without the mutex, because a handler in Forget() needs it to finish; the accept thread
  // has ended, so the list no longer grows.
  for (auto& t : threads_) t.join();
  threads_.clear();
}

void LoopbackServer::Forget(const std::shared_ptr<SharedSocket>& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase(open_, s);
}

void LoopbackServer::AcceptLoop() {
  for (;;) {
    auto s = AcceptConnection(*listener_, nullptr, Deadline::Never());
    if (!s) return;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked under the mutex, so a connection that arrives during Stop() gets no handler.
    if (listener_->IsShutDown()) {
      s->Shutdown();
      return;
    }
    open_.push_back(s);
    threads_.emplace_back([this, s]() mutable { handler_(std::move(s)); });
  }
}

}  // namespace qvn::test
