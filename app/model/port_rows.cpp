/*
 * Walks the linked list of mappings once, builds a row for each and counts it as failed or
 * listening by whether its last error is zero. The description grows in steps: the destination or
 * the dynamic text, then the port, then the system's error text. Sorting comes last.
 */
#include "app/model/port_rows.h"

#include <algorithm>

#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "app/model/text_convert.h"
#include "foundation/system_error_text.h"

namespace qvn {

int32_t BuildPortRows(const IKwPortMappingList& mappings, std::vector<PortRow>& rows, int32_t* failed) {
  rows.clear();
  int32_t listening = 0, failures = 0;
  for (const IKwPortMapping* m = mappings.first; m; m = m->next) {
    PortRow row;
    row.localPort = m->localPort;
    row.image = m->lastError != 0 ? kPortImageFailed : kPortImageListening;
    (m->lastError != 0 ? failures : listening) += 1;
    row.portText = FormatInt("%d", m->localPort);
    if (m->destinationHost && m->destinationHost[0]) {
      row.description = FromAnsi(m->destinationHost);
      // A preset mapping shows its host text alone; others get the destination port appended.
      if (!m->preset) row.description += FormatInt(kPortSuffixFormat, m->destinationPort);
    } else {
      row.description = kDynamicMappingText;
    }
    IKwWideString error;
    if (m->lastError != 0 && FormatSystemError(error, uint32_t(m->lastError), true)) {
      row.description += u" - ";
      row.description += error.GetString();
    }
    rows.push_back(std::move(row));
  }
  // The stable sort keeps mappings that share a local port in list order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PortRow& a, const PortRow& b) { return a.localPort < b.localPort; });
  if (failed) *failed = failures;
  return listening;
}

}  // namespace qvn
