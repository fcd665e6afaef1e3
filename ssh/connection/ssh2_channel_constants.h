#pragma once
// The numbers that shape forwarding throughput and the bounded waits of the
// forwarding threads, in one place so they can be tuned together.

#include <cstddef>
#include <cstdint>

namespace qvn {

// What every channel we open offers the gateway: the window it may fill
// before we adjust it, and the largest data chunk per packet. A window of
// 2 MB (OpenSSH's own size) keeps a loopback or LAN tunnel as fast as
// `ssh -L`; 128 KB held one connection to about a quarter of that.
inline constexpr uint32_t kChannelWindowSize = 0x200000;
inline constexpr uint32_t kChannelMaxPacket = 0x8000;
// Delivered bytes given back to the gateway in one WINDOW_ADJUST: half the
// window, so the gateway keeps sending while the adjustment travels.
inline constexpr uint32_t kChannelWindowAdjustAt = kChannelWindowSize / 2;

// Bytes of one read from a local socket: one full packet for gateways
// with OpenSSH's 32 KB maximum packet (8 KB reads cost a third of the
// throughput in packet overhead).
inline constexpr uint32_t kRelayReadSize = 32768;
// CHANNEL_DATA header: message number, recipient channel, string length.
inline constexpr uint32_t kChannelDataHeader = 9;

// How long Stop and the engine's end wait for each forwarding thread.
inline constexpr uint32_t kForwardThreadJoinMs = 5000;
// A connection thread whose connection ended waits this long for the next
// accepted connection before it ends; at most this many wait at a time.
inline constexpr uint32_t kConnectionThreadIdleMs = 2000;
inline constexpr size_t kWaitingConnectionThreads = 8;
// How long the local SOCKS server waits for each piece of a request.
inline constexpr int64_t kSocksReadTimeoutMs = 60000;
// Largest SOCKS request the local server collects.
inline constexpr uint32_t kSocksRequestLimit = 1024;

}  // namespace qvn
