#pragma once
// A TCP echo server on 127.0.0.1: every connection gets back exactly what it
// sends, on a thread of its own, until it closes. The destructor wakes and
// joins every thread, so a test never hangs on it.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace qvn::test {

class EchoServer {
 public:
  EchoServer();
  ~EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_.load(); }

 private:
  void AcceptLoop();

  std::shared_ptr<SharedSocket> listener_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<SharedSocket>> open_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

}  // namespace qvn::test
