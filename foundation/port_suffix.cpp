/*
 * Splits a typed port off a host text: "host:8080" gives 8080 and leaves "host".
 */
#include "foundation/port_suffix.h"

#include "platform/wide_to_int.h"

namespace qvn {

int32_t SplitPortSuffix(IKwWideString& text) {
  if (text.IsEmpty()) return 0;
  int32_t colon = -1;
  for (int32_t i = 0; i < text.length; ++i) {
    if (text.buffer[i] == u':') colon = i;
  }
  if (colon < 0) return 0;
  // Read before the cut, while the digits are still part of the text.
  int32_t port = _wtoi(text.buffer + colon + 1);
  text.SetLength(colon);
  return port;
}

}  // namespace qvn
