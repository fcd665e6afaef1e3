/*
 * Settles an algorithm negotiation by walking the client's preference bytes in order and looking
 * up each one's name in the peer's comma-separated list.
 */
#include "ssh/algorithms/ssh_name_list.h"

#include "ssh/codec/ascii_name.h"
#include "ssh/algorithms/ssh2_algorithm_names.h"

namespace qvn {

bool IsNameInSshNameList(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  while (!list.empty()) {
    size_t comma = list.find(',');
    // On the last element comma is npos, and substr then takes all that remains of the list.
    std::string_view element = list.substr(0, comma);
    if (!element.empty() && EqualsAsciiNoCase(element, name)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

const char* ChooseAlgorithm(int max, const uint8_t* prefs, int group, std::string_view peerList) {
  for (int i = 0; prefs && i < max && prefs[i] != kUnusedAlgorithmSlot; ++i) {
    const char* name = GetAlgorithmName(prefs[i], group);
    if (name && IsNameInSshNameList(peerList, name)) return name;
  }
  return nullptr;
}

}  // namespace qvn
