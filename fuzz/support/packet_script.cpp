#include "fuzz/support/packet_script.h"

namespace qvn::fuzz {

std::vector<std::string> SplitMessages(const uint8_t* data, size_t size) {
  std::vector<std::string> messages;
  size_t pos = 0;
  while (pos + 2 <= size) {
    size_t n = size_t(data[pos]) << 8 | data[pos + 1];
    pos += 2;
    if (n > size - pos) n = size - pos;
    messages.emplace_back(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
  }
  return messages;
}

std::string JoinMessages(const std::vector<std::string>& messages) {
  std::string out;
  for (const std::string& m : messages) {
    size_t n = m.size() > 0xFFFF ? 0xFFFF : m.size();
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
    out.append(m, 0, n);
  }
  return out;
}

void AppendPlainPacket(const std::string& payload, std::string& wire) {
  size_t padding = 8 - (payload.size() + 5) % 8;
  if (padding < 4) padding += 8;
  uint32_t packetLength = uint32_t(1 + payload.size() + padding);
  for (int shift = 24; shift >= 0; shift -= 8) wire += static_cast<char>((packetLength >> shift) & 0xFF);
  wire += static_cast<char>(padding);
  wire += payload;
  wire.append(padding, '\0');
}

std::string PlainPacketsOf(const uint8_t* data, size_t size) {
  std::string wire;
  for (const std::string& m : SplitMessages(data, size)) AppendPlainPacket(m, wire);
  return wire;
}

}  // namespace qvn::fuzz
