// A "host:port" text as the user types it into the port-mapping fields:
// the port comes from after the last ':' and the text is cut exactly there;
// a text without ':' is left alone.

#include <cstring>

#include "foundation/port_suffix.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/wide_input.h"
#include "platform/wide_to_int.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IKwWideString original;
  fuzz::AssignUnits(original, data, size);
  IKwWideString text;
  text.CopyFrom(original);
  int32_t port = SplitPortSuffix(text);

  int32_t colon = -1;
  for (int32_t i = 0; i < original.length; ++i) {
    if (original.buffer[i] == u':') colon = i;
  }
  if (colon < 0) {
    FUZZ_CHECK(port == 0);
    FUZZ_CHECK(text.length == original.length);
  } else {
    FUZZ_CHECK(text.length == colon);
    FUZZ_CHECK(port == _wtoi(original.buffer + colon + 1));
  }
  FUZZ_CHECK(text.length == 0 || std::memcmp(text.buffer, original.buffer, size_t(text.length) * 2) == 0);
  FUZZ_CHECK(text.length == 0 || text.buffer[text.length] == 0);
  return 0;
}
