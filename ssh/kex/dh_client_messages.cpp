/*
 * Reads the client's Diffie-Hellman messages for the server role, keeping beside the parsed values
 * the exact bytes the exchange hash needs. Public values are kept as a view into the message,
 * request sizes as a rebuilt copy.
 */
#include "ssh/kex/dh_client_messages.h"

#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

bool ParseDhInit(const uint8_t* body, size_t length, IKwDhInit& out) {
  out.e.reset();
  out.eField = {};
  SshReader r(body, length);
  // Taken before the length field is read, so the view covers it too: a 256-byte magnitude gives
  // 260 bytes. It points into the caller's message and is valid only as long as that is.
  const uint8_t* start = r.Position();
  const uint8_t* magnitude = nullptr;
  uint32_t n = 0;
  if (!r.ReadString(magnitude, n) || n == 0 || (magnitude[0] & 0x80)) return false;
  out.e.reset(BN_bin2bn(magnitude, int(n), nullptr));
  if (!out.e) return false;
  out.eField = std::span<const uint8_t>(start, size_t(r.Position() - start));
  return true;
}

bool ParseDhGexRequest(const uint8_t* message, size_t length, IKwDhGexRequest& out) {
  out = IKwDhGexRequest();
  if (!message || length < 1 || (message[0] != kMsgKexDhInit && message[0] != kMsgKexDhGexRequest)) return false;
  out.code = message[0];
  SshReader r(message + 1, length - 1);
  // Once a size is short, it and the ones after it are 0.
  auto next = [&r]() {
    uint32_t value = 0;
    return r.ReadUint32(value) ? value : 0;
  };
  // In a group exchange the code of the plain init message stands for the old one-size request.
  if (out.code == kMsgKexDhInit) {
    out.n = next();
    StoreUint32(out.hashPart, out.n);
    out.hashPartLength = 4;
  } else {
    out.min = next();
    out.n = next();
    out.max = next();
    StoreUint32(out.hashPart, out.min);
    StoreUint32(out.hashPart + 4, out.n);
    StoreUint32(out.hashPart + 8, out.max);
    out.hashPartLength = 12;
  }
  return true;
}

}  // namespace qvn
