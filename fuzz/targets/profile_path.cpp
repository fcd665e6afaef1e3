// A profile's name as the recent list or the command line gives it: the
// components never hold a separator, are never empty, and together with
// the separators account for every unit of the text.

#include <string>

#include "foundation/profile_path.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/wide_input.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IKwWideString text;
  fuzz::AssignUnits(text, data, size);
  // The text ends at its first 0 unit, as the callers' texts do.
  std::u16string input(text.GetString());
  std::vector<std::u16string> parts = SplitProfilePath(input.c_str());
  size_t units = 0, separators = 0;
  for (char16_t c : input) separators += c == u'/' || c == u'\\';
  for (const std::u16string& part : parts) {
    FUZZ_CHECK(!part.empty());
    FUZZ_CHECK(part.find_first_of(u"/\\") == std::u16string::npos);
    units += part.size();
  }
  FUZZ_CHECK(units + separators == input.size());
  return 0;
}
