#pragma once
// A TCP echo server on 127.0.0.1: every connection gets back exactly what it
// sends, on a thread of its own, until it closes. The destructor wakes and
// joins every thread, so a test never hangs on it.

#include "peers/loopback_server.h"

namespace qvn::test {

class EchoServer {
 public:
  EchoServer();
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  int port() const { return server_.port(); }
  int connections() const { return server_.connections(); }

 private:
  LoopbackServer server_;
};

}  // namespace qvn::test
