#pragma once
// Comparison of protocol names (algorithm and key-type names) without regard
// to ASCII case, as the SSH names are matched everywhere. Only A-Z and a-z
// fold; every other byte must be equal.

#include <string_view>

namespace qvn {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace qvn
