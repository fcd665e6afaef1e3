/*
 * Each connection's handler alternates one receive of up to 16384 bytes with sending them all
 * back; failure, zero bytes or a 120-second deadline ends it.
 */
#include "peers/echo_server.h"

#include "platform/socket_io.h"

namespace qvn::test {

EchoServer::EchoServer()
    : server_([](std::shared_ptr<SharedSocket> s) {
        uint8_t buffer[16384];
        for (;;) {
          IoResult got = ReceiveSome(*s, buffer, sizeof(buffer), Deadline::AfterMs(120000));
          if (!got.ok() || got.bytes == 0) break;
          if (!SendAll(*s, buffer, got.bytes, Deadline::AfterMs(120000)).ok()) break;
        }
        s->Shutdown();
      }) {}

}  // namespace qvn::test
