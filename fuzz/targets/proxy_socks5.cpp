// The SOCKS 5 proxy's replies: method choice, RFC 1929 user name and
// password answer and CONNECT reply with its address forms. Any bytes end
// the exchange with a clear result, and a failure always leaves an error
// text.
//
// Input: flags (bit 0: user name and password, bit 1: the gateway as a
// name), then the proxy's bytes.

#include <vector>

#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_cursor.h"
#include "ssh/link/proxy_client.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputCursor input(data, size);
  uint8_t flags = input.TakeByte();
  bool withPassword = (flags & 1) != 0;
  bool nameForm = (flags & 2) != 0;
  std::vector<uint8_t> replies = input.TakeRest();
  fuzz::FakePeer peer;
  peer.SendAndEnd(replies.data(), replies.size());
  IKwProxySettings proxy;
  proxy.Set("127.0.0.1", withPassword ? kProxySocks5UserPassword : kProxySocks5, 1080, nullptr,
            withPassword ? "user" : nullptr, withPassword ? "secret" : nullptr);
  IKwByteString error;
  ProxyWaits waits;
  waits.stepMs = 10000;
  bool ok = NegotiateSocks5(*peer.socket(), proxy, nameForm ? "gw.example" : "192.0.2.7", 22, error, waits);
  FUZZ_CHECK(ok || !error.IsEmpty());
  return 0;
}
