// The SOCKS 4 and 4a proxy's reply: any bytes end the exchange with a
// clear result, and a failure always leaves an error text.
//
// Input: flags (bit 0: SOCKS 4a with a name), then the proxy's bytes.

#include <vector>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/link/proxy_client.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  bool nameForm = (input.TakeByte() & 1) != 0;
  std::vector<uint8_t> reply = input.TakeRest();
  fuzz::FakePeer peer;
  peer.SendAndEnd(reply.data(), reply.size());
  IKwByteString ipText, error;
  ProxyWaits waits;
  waits.stepMs = 10000;
  // A dotted address is sent as it is (no name look-up); a name goes in the
  // SOCKS 4a form.
  bool ok = nameForm ? NegotiateSocks4(*peer.socket(), "gw.example", 2222, false, ipText, error, waits)
                     : NegotiateSocks4(*peer.socket(), "192.0.2.7", 22, true, ipText, error, waits);
  FUZZ_CHECK(ok || !error.IsEmpty());
  return 0;
}
