// The identification line the server sends first: any bytes end the
// exchange (no hang: the peer stops sending after them), a refused version
// is reported once, and when the exchange succeeds nothing after the
// server's LF has been consumed, so the packet layer starts at its first
// byte.
//
// Input: the protocol mode (byte modulo 3), then the server's bytes.

#include <string>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/session/client_version.h"
#include "ssh/transport/identification_exchange.h"

using namespace qvn;

namespace {

int32_t CountEvents(int32_t code, intptr_t data, void* user) {
  (void)code, (void)data;
  ++*static_cast<int*>(user);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  int32_t mode = input.TakeByte() % 3;
  std::string server = input.TakeRestAsString();

  uint64_t major = 0, minor = 0;
  ParseProtocolVersion(server.data(), server.size(), &major, &minor);

  fuzz::FakePeer peer;
  peer.SendAndEnd(server.data(), server.size());
  IKwSessionSettings settings;
  settings.protocolMode = mode;
  IKwConnectionParams& params = settings.connectionParams;
  params.clientId = kClientId;
  int events = 0;
  params.callback = CountEvents;
  params.callbackUserData = &events;
  bool ok = ExchangeIdentification(params, settings, *peer.socket(), Deadline::AfterMs(10000));
  FUZZ_CHECK(events <= 1);
  if (ok) {
    FUZZ_CHECK(settings.protocolMode == kProtocolSsh2Only || settings.protocolMode == kProtocolSsh1Only);
    FUZZ_CHECK(params.V_S.length <= 255 && params.V_C.length > 0);
    size_t lineEnd = server.find('\n');
    FUZZ_CHECK(lineEnd != std::string::npos);
    std::string rest;
    char buffer[4096];
    for (;;) {
      ssize_t n = recv(peer.socket()->fd(), buffer, sizeof(buffer), MSG_DONTWAIT);
      if (n <= 0) break;
      rest.append(buffer, size_t(n));
    }
    FUZZ_CHECK(rest == server.substr(lineEnd + 1));
    std::string sent = peer.Drain();
    FUZZ_CHECK(sent.size() >= 2 && sent.compare(0, 4, "SSH-") == 0 && sent.back() == '\n');
  }
  return 0;
}
