#pragma once
// PortItemData: one port mapping while the user edits it, and the texts the
// profile editor's mapping list shows for it.

#include <cstdint>
#include <string>

namespace qvn {

inline constexpr int32_t kPortTypeStatic = 0;
inline constexpr int32_t kPortTypeDynamic = 1;

struct PortItemData {
  int32_t type = kPortTypeStatic;
  std::u16string localPort;  // as typed
  std::u16string host;       // static mappings only
  int32_t port = 0;          // destination port of a static mapping
};

// The destination column of a dynamic mapping.
inline constexpr char16_t kDynamicDestinationText[] = u"Dynamic (SOCKS 4/5)";

}  // namespace qvn
