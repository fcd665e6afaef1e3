// The SSH1 packet reader before the session key, on any bytes from the
// server: it hands out payloads inside the packets it read, refuses a bad
// length or CRC with one error line (and a DISCONNECT to the server), and
// ends at the end of the input with the engine closed.

#include "fuzz/support/error_events.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FakePeer peer;
  peer.SendAndEnd(data, size);
  IKwConnectionParams params;
  fuzz::ErrorEvents errors;
  errors.Attach(params);
  IKwSsh1Prefs prefs;
  IKwSSH_v1 engine;
  engine.Attach(peer.socket(), &prefs, &params);

  size_t packets = 0, payloadBytes = 0;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  while (engine.ReadPacket(&payload, &length)) {
    // Every packet takes at least 12 bytes of input and carries its payload.
    FUZZ_CHECK(++packets <= size / 12);
    FUZZ_CHECK(length >= 1 && uint32_t(length) <= kSsh1MaxPacketLength - 4);
    payloadBytes += size_t(length);
    FUZZ_CHECK(payloadBytes <= size);
    volatile uint8_t edge = payload[0] ^ payload[length - 1];
    (void)edge;
  }
  FUZZ_CHECK(engine.IsClosed());
  FUZZ_CHECK(errors.count() <= 1);
  FUZZ_CHECK((errors.count() == 1) == (engine.LastReadFault() != Ssh1ReadFault::kClosed));
  return 0;
}
