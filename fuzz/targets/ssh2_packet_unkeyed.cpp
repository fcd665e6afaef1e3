// The SSH2 packet reader before keys are active, on any bytes from the
// gateway: it hands out payloads inside the packets it read, refuses a
// malformed packet with one error event and a reason, and ends at the end
// of the input.

#include "fuzz/support/error_events.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "ssh/transport/ssh2_transport.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer peer;
  peer.SendAndEnd(data, size);
  IKwConnectionParams params;
  fuzz::ErrorEvents errors;
  errors.Attach(params);
  IKwSSH_v2_TransportLayer transport;
  transport.Attach(peer.socket(), &params);

  size_t packets = 0, payloadBytes = 0;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  while (transport.ReadPacket(&payload, &length)) {
    // Every packet takes at least 16 bytes of input and carries its payload.
    FUZZ_CHECK(++packets <= size / 16);
    FUZZ_CHECK(length >= 0 && uint32_t(length) < kMaxPlainPacketLength);
    payloadBytes += size_t(length);
    FUZZ_CHECK(payloadBytes <= size);
    if (length > 0) {
      volatile uint8_t edge = payload[0] ^ payload[length - 1];
      (void)edge;
    }
  }
  FUZZ_CHECK(transport.IsClosed());
  FUZZ_CHECK(errors.count() <= 1);
  FUZZ_CHECK(errors.count() == 0 || *transport.FailureText());
  return 0;
}
