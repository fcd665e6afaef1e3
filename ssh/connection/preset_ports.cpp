/*
 * Turns the gateway's preset-port reply into port mappings in two steps. ParsePresetPortsReply
 * walks the bytes with a position that never passes their end and leaves port values unchecked;
 * AddPresetMappings then filters the entries against the list and the valid port range before it
 * inserts the rest.
 */
#include "ssh/connection/preset_ports.h"

#include <algorithm>
#include <cstdio>

#include "ssh/codec/ssh_writer.h"

namespace qvn {

bool ParsePresetPortsReply(const uint8_t* data, size_t n, std::vector<IKwPresetPort>& entries) {
  entries.clear();
  if (!data || n < 4) return true;
  uint32_t count = LoadUint32(data);
  size_t pos = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos >= n) {
      entries.clear();
      return false;
    }
    const bool last = i + 1 == count;
    IKwPresetPort entry;
    uint32_t numbers[2] = {0, 0};
    bool shortEntry = false;
    for (uint32_t& number : numbers) {
      if (n - pos >= 4) {
        number = LoadUint32(data + pos);
        pos += 4;
      } else {
        shortEntry = true;
        pos = n;
      }
    }
    if (!shortEntry && n - pos >= 4) {
      uint32_t hostLength = LoadUint32(data + pos);
      pos += 4;
      // The entry is kept even so. If more were announced, the next pass starts at the end of the
      // data and rejects the list.
      if ((hostLength & 0x80000000u) || hostLength > n - pos) {
        pos = n;  // an impossible host ends the data
      } else {
        entry.destinationHost.assign(reinterpret_cast<const char*>(data + pos), hostLength);
        pos += hostLength;
      }
    } else {
      shortEntry = true;
      pos = n;
    }
    // Count 1 followed by just 8 bytes gives one entry with both ports and no host; count 2 with
    // the same bytes rejects the list.
    if (shortEntry && !last) {
      entries.clear();
      return false;
    }
    entry.localPort = numbers[0];
    entry.destinationPort = numbers[1];
    entries.push_back(std::move(entry));
  }
  return true;
}

void AddPresetMappings(std::vector<IKwPresetPort> entries, IKwPortMappingList& list, std::string* refused) {
  std::erase_if(entries, [&](const IKwPresetPort& e) {
    if (e.localPort == 0) return true;
    for (IKwPortMapping* m = list.first; m; m = m->next) {
      if (uint32_t(m->localPort) == e.localPort) return true;
    }
    if (e.localPort > 65535 || e.destinationPort == 0 || e.destinationPort > 65535) {
      if (refused) {
        char line[200];
        // Cutting the host to 100 characters keeps the line within 181, so it fits.
        std::snprintf(line, sizeof(line), "Preset port %u (to %.100s, port %u) is out of range and was not mapped.",
                      e.localPort, e.destinationHost.c_str(), e.destinationPort);
        if (!refused->empty()) refused->append("\r\n");
        refused->append(line);
      }
      return true;
    }
    return false;
  });
  // Each insertion goes ahead of the earlier ones, so 8080 and then 22 end up as 22, 8080.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const IKwPresetPort& a, const IKwPresetPort& b) { return a.localPort > b.localPort; });
  for (const IKwPresetPort& e : entries) {
    list.AddMapping(e.destinationHost.c_str(), int32_t(e.localPort), int32_t(e.destinationPort), true);
  }
}

}  // namespace qvn
