#include "peers/echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/socket_io.h"

namespace qvn::test {

EchoServer::EchoServer() {
  listener_ = SharedSocket::CreateTcp();
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_->fd(), reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(listener_->fd(), 64);
  socklen_t len = sizeof(a);
  ::getsockname(listener_->fd(), reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

EchoServer::~EchoServer() {
  listener_->Shutdown();
  acceptThread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& s : open_) s->Shutdown();
  }
  for (auto& t : threads_) t.join();
}

void EchoServer::AcceptLoop() {
  for (;;) {
    auto s = AcceptConnection(*listener_, nullptr, Deadline::Never());
    if (!s) return;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (listener_->IsShutDown()) {
      s->Shutdown();
      return;
    }
    open_.push_back(s);
    threads_.emplace_back([s] {
      uint8_t buffer[16384];
      for (;;) {
        IoResult got = ReceiveSome(*s, buffer, sizeof(buffer), Deadline::AfterMs(120000));
        if (!got.ok() || got.bytes == 0) break;
        if (!SendAll(*s, buffer, got.bytes, Deadline::AfterMs(120000)).ok()) break;
      }
      s->Shutdown();
    });
  }
}

}  // namespace qvn::test
