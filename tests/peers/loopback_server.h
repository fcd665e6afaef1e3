#pragma once
// The accept side of the test servers on 127.0.0.1: a listener on a port
// the system picks, every accepted connection handed to a handler on a
// thread of its own. Stop() (and the destructor) ends the accept loop,
// shuts every open connection down so that its handler wakes, and joins
// every thread, so a test never hangs on it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace qvn::test {

// A TCP listener on 127.0.0.1 with the given backlog; *port receives the
// port the system picked.
std::shared_ptr<SharedSocket> ListenOnLoopback(int backlog, int* port);

class LoopbackServer {
 public:
  // Runs on the connection's own thread; the connection stays open until
  // Stop() unless the handler closes it (see Forget).
  using Handler = std::function<void(std::shared_ptr<SharedSocket>)>;
  explicit LoopbackServer(Handler handler);
  ~LoopbackServer() { Stop(); }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  void Stop();
  int port() const { return port_; }
  int connections() const { return connections_.load(); }
  // The server lets go of a connection, so that the handler's reference is
  // the last one and dropping it closes the descriptor.
  void Forget(const std::shared_ptr<SharedSocket>& s);

 private:
  void AcceptLoop();

  Handler handler_;
  std::shared_ptr<SharedSocket> listener_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::shared_ptr<SharedSocket>> open_;
  std::vector<std::thread> threads_;
  std::thread acceptThread_;
};

}  // namespace qvn::test
