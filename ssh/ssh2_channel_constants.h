#pragma once
// The numbers that shape forwarding throughput and the bounded waits of the
// forwarding threads, in one place so they can be tuned together.

#include <cstdint>

namespace qvn {

// What every channel we open offers the gateway: the window it may fill
// before we adjust it, and the largest data chunk per packet.
inline constexpr uint32_t kChannelWindowSize = 0x20000;
inline constexpr uint32_t kChannelMaxPacket = 0x8000;
// Delivered bytes given back to the gateway in one WINDOW_ADJUST: half the
// window, so the gateway keeps sending while the adjustment travels.
inline constexpr uint32_t kChannelWindowAdjustAt = kChannelWindowSize / 2;

// Bytes of one read from a local socket.
inline constexpr uint32_t kRelayReadSize = 8192;
// CHANNEL_DATA header: message number, recipient channel, string length.
inline constexpr uint32_t kChannelDataHeader = 9;

// How long Stop and the engine's end wait for each forwarding thread.
inline constexpr uint32_t kForwardThreadJoinMs = 5000;
// How long the local SOCKS server waits for each piece of a request.
inline constexpr int64_t kSocksReadTimeoutMs = 60000;
// Largest SOCKS request the local server collects.
inline constexpr uint32_t kSocksRequestLimit = 1024;

}  // namespace qvn
