// The local SOCKS server's request reader (SOCKS 4, 4a and 5) on any bytes
// from a local client: it names a destination or refuses, never reads past
// the request, and a request it takes names a host. The accept thread's
// early answer to a SOCKS 5 greeting changes nothing: the same outcome, the
// same bytes left and the same bytes sent back.

#include <string>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "platform/socket_io.h"
#include "ssh/forward/socks_server.h"

using namespace qvn;

namespace {

std::string Unread(SharedSocket& socket) {
  std::string rest;
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(socket.fd(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n <= 0) break;
    rest.append(buffer, size_t(n));
  }
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer client;
  client.SendAndEnd(data, size);
  IKwSocksRequest request;
  bool ok = ReadSocksRequest(*client.socket(), request, 10000);
  std::string rest = Unread(*client.socket());
  FUZZ_CHECK(rest.size() <= size);
  if (ok) {
    FUZZ_CHECK(request.version == 4 || request.version == 5);
    FUZZ_CHECK(!request.host.empty());
    // What the client sent after its request stays for the relay.
    std::string input(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(input.compare(size - rest.size(), rest.size(), rest) == 0);
    // The version byte, a SOCKS 5 greeting (at most 256 bytes) and a request
    // of at most 1024 bytes.
    FUZZ_CHECK(size - rest.size() <= 1 + 256 + 1024);
    const std::string_view reply = SocksSuccessReply(request.version);
    FUZZ_CHECK(!reply.empty());
    SendAll(*client.socket(), reply.data(), reply.size());
  } else if (request.version) {
    SendSocksFailure(*client.socket(), request.version);
  }
  const std::string sent = client.Drain();

  fuzz::FakePeer early;
  early.SendAndEnd(data, size);
  const bool greeted = AnswerSocks5GreetingAtOnce(*early.socket());
  FUZZ_CHECK(!greeted || (size >= 3 && data[0] == 5));
  IKwSocksRequest again;
  const bool okAgain = ReadSocksRequest(*early.socket(), again, 10000, greeted);
  FUZZ_CHECK(okAgain == ok && again.version == request.version);
  FUZZ_CHECK(!ok || (again.host == request.host && again.port == request.port));
  FUZZ_CHECK(Unread(*early.socket()) == rest);
  if (okAgain) {
    const std::string_view reply = SocksSuccessReply(again.version);
    SendAll(*early.socket(), reply.data(), reply.size());
  } else if (again.version) {
    SendSocksFailure(*early.socket(), again.version);
  }
  FUZZ_CHECK(early.Drain() == sent);
  return 0;
}
