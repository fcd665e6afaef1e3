#pragma once
// The rows of the main window's port-mapping list: one per mapping of the
// session, sorted by local port, with the listening or failed image and a
// description of where the mapping leads.

#include <cstdint>
#include <string>
#include <vector>

#include "ssh/session/port_mapping.h"

namespace qvn {

struct PortRow {
  int32_t localPort = 0;  // also the row's item data
  int32_t image = 0;      // kPortImageListening or kPortImageFailed
  std::u16string portText;
  std::u16string description;
};

// The rows of the mappings (in list order, then sorted by local port) and
// how many listen; *failed (when given) how many failed to listen.
int32_t BuildPortRows(const IKwPortMappingList& mappings, std::vector<PortRow>& rows, int32_t* failed);

}  // namespace qvn
