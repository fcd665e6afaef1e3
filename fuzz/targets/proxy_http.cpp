// The HTTP proxy's reply to CONNECT: any bytes end the exchange with a
// clear result (the peer stops sending after them); a failure always
// leaves an error text.

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "ssh/link/proxy_client.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer peer;
  peer.SendAndEnd(data, size);
  IKwByteString error;
  ProxyWaits waits;
  waits.stepMs = 10000;
  bool ok = NegotiateHttpConnect(*peer.socket(), "gw.example", 22, error, waits);
  FUZZ_CHECK(ok || !error.IsEmpty());
  return 0;
}
