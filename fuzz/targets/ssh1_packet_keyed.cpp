// The SSH1 packet reader under the session key (des, 3des, blowfish), with
// and without zlib:
//
//  - raw mode: the length word and body as the input writes them,
//    enciphered (and, when asked, with a valid CRC), so the insertion
//    detector, the CRC check and the inflater meet hostile bytes. A refused
//    packet ends the engine with one error line.
//  - payload mode: well-formed packets (compressed when zlib is on) around
//    the input's messages; the reader hands every payload back exactly.
//
// Input: flags (bits 0-1 cipher, bit 2 zlib, bit 3 payload mode, bit 4 valid
// CRC in raw mode), then the messages (packet_script.h) or the raw packets
// (each a uint32 length word and as many body bytes as it says, or the rest).

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/error_events.h"
#include "fuzz/support/fake_peer.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/packet_script.h"
#include "fuzz/support/ssh1_packet_source.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/ssh1/ssh1_messages.h"
#include "ssh/ssh1/ssh1_transport.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int cipher = 1 + (data[0] & 3) % 3;
  const bool zlib = (data[0] & 4) != 0;
  const bool payloadMode = (data[0] & 8) != 0;
  const bool fixCrc = (data[0] & 16) != 0;
  fuzz::Ssh1PacketSource source(cipher, zlib);
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;

  std::string wire;
  std::vector<std::string> messages;
  if (payloadMode) {
    for (std::string& m : fuzz::SplitMessages(rest, restSize)) {
      if (m.empty()) continue;  // a packet always carries a message number
      source.AddPayload(reinterpret_cast<const uint8_t*>(m.data()), m.size(), wire);
      messages.push_back(std::move(m));
    }
  } else {
    size_t pos = 0;
    while (pos + 4 <= restSize) {
      const uint32_t length = LoadUint32(rest + pos);
      pos += 4;
      size_t body = size_t(length) + 8 - length % 8;
      if (body > restSize - pos) body = restSize - pos;
      source.AddRawPacket(length, rest + pos, body, fixCrc, wire);
      pos += body;
    }
  }

  fuzz::FakePeer peer;
  peer.SendAndEnd(wire.data(), wire.size());
  IKwConnectionParams params;
  fuzz::ErrorEvents errors;
  errors.Attach(params);
  IKwSsh1Prefs prefs;
  IKwSSH_v1 engine;
  engine.Attach(peer.socket(), &prefs, &params);
  engine.UseCipher(source.ReaderCipher());
  if (zlib) FUZZ_CHECK(engine.StartCompression(6));

  size_t packets = 0;
  const uint8_t* payload = nullptr;
  int32_t length = 0;
  while (engine.ReadPacket(&payload, &length)) {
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
  FUZZ_CHECK(engine.IsClosed());
  FUZZ_CHECK(errors.count() <= 1);
  if (payloadMode) {
    FUZZ_CHECK(packets == messages.size() && errors.count() == 0);
  }
  return 0;
}
