/*
 * Cuts a profile name into its components in one pass: "a//b\c" gives "a", "b" and "c".
 */
#include "foundation/profile_path.h"

namespace qvn {

std::vector<std::u16string> SplitProfilePath(const char16_t* text) {
  std::vector<std::u16string> parts;
  if (!text) return parts;
  std::u16string current;
  for (const char16_t* p = text; *p; ++p) {
    if (*p == u'/' || *p == u'\\') {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has unspecified content, so it is cleared before reuse.
      current.clear();
    } else {
      current.push_back(*p);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

}  // namespace qvn
