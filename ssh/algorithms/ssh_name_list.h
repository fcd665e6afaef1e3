#pragma once
// SSH name-lists (RFC 4251, section 5): comma-separated names, not
// NUL-terminated, and the choice rule of every negotiation: the client's
// preference order decides, the server's order plays no part.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvn {

// True when the name equals one whole element of the list (ASCII case
// ignored). An empty name, like an empty element, never matches.
bool IsNameInSshNameList(std::string_view list, std::string_view name);

// The first of the client's preferences (at most max bytes, up to the first
// 0xFF, indexes into the algorithm group) that the peer's list holds; null
// when none does.
const char* ChooseAlgorithm(int max, const uint8_t* prefs, int group, std::string_view peerList);

}  // namespace qvn
