#pragma once
// Message numbers of the key exchange (RFC 4253, RFC 4419).

#include <cstdint>

namespace qvn {

inline constexpr uint8_t kMsgKexInit = 20;
inline constexpr uint8_t kMsgNewKeys = 21;
inline constexpr uint8_t kMsgKexDhInit = 30;
inline constexpr uint8_t kMsgKexDhReply = 31;
inline constexpr uint8_t kMsgKexDhGexGroup = 31;
inline constexpr uint8_t kMsgKexDhGexInit = 32;
inline constexpr uint8_t kMsgKexDhGexReply = 33;
inline constexpr uint8_t kMsgKexDhGexRequest = 34;

}  // namespace qvn
