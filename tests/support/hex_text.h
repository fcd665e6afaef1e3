#pragma once
// Hex text for known-answer tables in tests.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn::test {

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const uint8_t* data, size_t n);
inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

}  // namespace qvn::test
