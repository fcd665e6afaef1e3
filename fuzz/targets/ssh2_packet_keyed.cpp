// The SSH2 packet reader under keys (every block size, stream and chained
// ciphers, MACs of every length and none, with and without zlib):
//
//  - raw mode: packet_length, padding_length, payload and padding as the
//    input writes them, encrypted and with the right MAC, so the checks
//    behind decryption and the MAC (lengths, padding, compressed payloads)
//    meet hostile values. Malformed packets end the connection with one
//    error event and a reason.
//  - payload mode: well-formed packets (compressed when zlib is on) around
//    the input's messages; the reader hands every payload back exactly.

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/error_events.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/keyed_packet_source.h"
#include "fuzz/support/packet_script.h"
#include "ssh/codec/ssh_writer.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::KeyedPacketSource source(data[0] & 7);
  bool payloadMode = (data[0] & 8) != 0;
  const uint8_t* rest = data + 1;
  size_t restSize = size - 1;

  std::string wire;
  std::vector<std::string> messages;
  if (payloadMode) {
    for (std::string& m : fuzz::SplitMessages(rest, restSize)) {
      if (m.empty()) continue;  // the reader hands out no empty messages
      FUZZ_CHECK(source.AddPayload(reinterpret_cast<const uint8_t*>(m.data()), m.size(), wire));
      messages.push_back(std::move(m));
    }
  } else {
    // Each packet is as long as its own packet_length says (with the
    // length field), or what is left.
    size_t pos = 0;
    while (pos + 4 <= restSize) {
      size_t whole = size_t(LoadUint32(rest + pos)) + 4;
      if (whole > restSize - pos) whole = restSize - pos;
      source.AddRawPacket(rest + pos, whole, wire);
      pos += whole;
    }
  }

  fuzz::FakePeer peer;
  peer.SendAndEnd(wire.data(), wire.size());
  IKwConnectionParams params;
  fuzz::ErrorEvents errors;
  errors.Attach(params);
  IKwSSH_v2_TransportLayer transport;
  transport.Attach(peer.socket(), &params);
  transport.ActivateIncomingKeys(source.ReaderKeys());

  size_t packets = 0;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  while (transport.ReadPacket(&payload, &length)) {
    FUZZ_CHECK(length >= 0 && size_t(length) <= kMaxInflatedPayload);
    if (payloadMode) {
      FUZZ_CHECK(packets < messages.size());
      const std::string& expected = messages[packets];
      FUZZ_CHECK(size_t(length) == expected.size() && std::memcmp(payload, expected.data(), expected.size()) == 0);
    } else if (length > 0) {
      volatile uint8_t edge = payload[0] ^ payload[length - 1];
      (void)edge;
    }
    FUZZ_CHECK(++packets <= wire.size() / 8);
  }
  FUZZ_CHECK(errors.count() <= 1);
  FUZZ_CHECK(errors.count() == 0 || *transport.FailureText());
  if (payloadMode) {
    FUZZ_CHECK(packets == messages.size() && errors.count() == 0);
  }
  return 0;
}
