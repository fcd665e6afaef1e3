#pragma once
// The SSH protocol 1.5 message numbers the client sends and handles, and
// the limits of its binary packets.

#include <cstddef>
#include <cstdint>

namespace qvn {

inline constexpr uint8_t kSsh1MsgDisconnect = 1;
inline constexpr uint8_t kSsh1SmsgPublicKey = 2;
inline constexpr uint8_t kSsh1CmsgSessionKey = 3;
inline constexpr uint8_t kSsh1CmsgUser = 4;
inline constexpr uint8_t kSsh1CmsgAuthRsa = 6;
inline constexpr uint8_t kSsh1SmsgAuthRsaChallenge = 7;
inline constexpr uint8_t kSsh1CmsgAuthRsaResponse = 8;
inline constexpr uint8_t kSsh1CmsgAuthPassword = 9;
inline constexpr uint8_t kSsh1CmsgRequestPty = 10;
inline constexpr uint8_t kSsh1CmsgExecShell = 12;
inline constexpr uint8_t kSsh1SmsgSuccess = 14;
inline constexpr uint8_t kSsh1SmsgFailure = 15;
inline constexpr uint8_t kSsh1SmsgStdoutData = 17;
inline constexpr uint8_t kSsh1SmsgStderrData = 18;
inline constexpr uint8_t kSsh1SmsgExitStatus = 20;
inline constexpr uint8_t kSsh1MsgChannelOpenConfirmation = 21;
inline constexpr uint8_t kSsh1MsgChannelOpenFailure = 22;
inline constexpr uint8_t kSsh1MsgChannelData = 23;
inline constexpr uint8_t kSsh1MsgChannelClose = 24;
inline constexpr uint8_t kSsh1MsgChannelCloseConfirmation = 25;
inline constexpr uint8_t kSsh1SmsgX11Open = 27;
inline constexpr uint8_t kSsh1CmsgPortForwardRequest = 28;
inline constexpr uint8_t kSsh1MsgPortOpen = 29;
inline constexpr uint8_t kSsh1SmsgAgentOpen = 31;
inline constexpr uint8_t kSsh1MsgIgnore = 32;
inline constexpr uint8_t kSsh1CmsgExitConfirmation = 33;
inline constexpr uint8_t kSsh1MsgDebug = 36;
inline constexpr uint8_t kSsh1CmsgRequestCompression = 37;

// The length word counts message number, data and the 4 CRC bytes: at
// least 5, at most the protocol's 256 KiB.
inline constexpr uint32_t kSsh1MinPacketLength = 5;
inline constexpr uint32_t kSsh1MaxPacketLength = 262144;
// Padding, message number, data and CRC: what follows the length word.
inline constexpr size_t kSsh1MaxPacketBody = kSsh1MaxPacketLength + 8;

}  // namespace qvn
