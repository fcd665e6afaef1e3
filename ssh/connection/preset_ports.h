#pragma once
// The gateway's preset ports: a private global request whose reply lists
// local ports the gateway wants forwarded, each to one of its own
// destinations, reached through the private channel type of the same name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ssh/session/port_mapping.h"

namespace qvn {

// The private request and channel type: a fixed prefix and the maker's
// domain.
inline constexpr char kPresetDirectTcpipName[] = "preset-direct-tcpip@varnel.com";

struct IKwPresetPort {
  uint32_t localPort = 0;
  uint32_t destinationPort = 0;
  std::string destinationHost;
};

// The entries of a REQUEST_SUCCESS reply (data: the bytes after the message
// number). Returns false when the list is rejected as a whole (it ends
// before an entry starts); a reply with fewer than 4 bytes or no entries
// gives true and none. A short last entry counts with its missing numbers 0
// and an empty host; a host whose length runs past the data is empty and
// ends the data.
bool ParsePresetPortsReply(const uint8_t* data, size_t n, std::vector<IKwPresetPort>& entries);

// Adds the entries to the list as preset mappings, ahead of the profile's:
// entries with local port 0 or a port of an existing mapping are dropped;
// the others end up in ascending local-port order. An entry whose local
// port is above 65535 or whose destination port is outside 1..65535 is not
// added and is named in *refused (one line per entry) for the log.
void AddPresetMappings(std::vector<IKwPresetPort> entries, IKwPortMappingList& list, std::string* refused);

}  // namespace qvn
