// The gateway's preset-ports reply: any reply is refused or gives entries,
// and adding them keeps the mapping list sound: the profile's mappings
// stay, no preset mapping takes a port the profile maps, and every port is
// in 1..65535. (Two entries of one reply with the same port both stay; the
// second one's listener then fails with its error line.)

#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "ssh/session/port_mapping.h"
#include "ssh/connection/preset_ports.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> reply(data, data + size);
  std::vector<IKwPresetPort> entries;
  if (!ParsePresetPortsReply(reply.data(), reply.size(), entries)) return 0;
  FUZZ_CHECK(entries.size() <= size / 4 + 1);

  // The profile's own mappings: a static one and a dynamic one.
  IKwPortMappingList list;
  IKwPortMapping* first = list.AddMapping("intranet.example", 8080, 80, false);
  IKwPortMapping* second = list.AddMapping(nullptr, 1080, 0, false);
  FUZZ_CHECK(first && second);
  std::string refused;
  AddPresetMappings(std::move(entries), list, &refused);

  bool sawFirst = false, sawSecond = false;
  int32_t lastPreset = 0;
  for (IKwPortMapping* m = list.first; m; m = m->next) {
    FUZZ_CHECK(m->localPort >= 1 && m->localPort <= 65535);
    if (m->preset) {
      FUZZ_CHECK(m->localPort != 8080 && m->localPort != 1080);
      FUZZ_CHECK(m->destinationPort >= 1 && m->destinationPort <= 65535);
      FUZZ_CHECK(m->localPort >= lastPreset);  // ascending
      lastPreset = m->localPort;
    }
    sawFirst |= m == first;
    sawSecond |= m == second;
  }
  FUZZ_CHECK(sawFirst && sawSecond);
  return 0;
}
