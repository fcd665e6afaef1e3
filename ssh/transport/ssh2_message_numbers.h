#pragma once
// The SSH2 message numbers (RFC 4250 4.1, RFC 4419), the one table every
// layer of the SSH2 engine uses. Ranges (RFC 4251 7): 1-19 transport,
// 20-29 algorithm negotiation, 30-49 key-exchange method, 50-79 user
// authentication, 80-127 connection protocol.

#include <cstdint>

namespace qvn {

// Transport layer generic (RFC 4253).
inline constexpr uint8_t kMsgDisconnect = 1;
inline constexpr uint8_t kMsgIgnore = 2;
inline constexpr uint8_t kMsgUnimplemented = 3;
inline constexpr uint8_t kMsgDebug = 4;
inline constexpr uint8_t kMsgServiceRequest = 5;
inline constexpr uint8_t kMsgServiceAccept = 6;

// Algorithm negotiation.
inline constexpr uint8_t kMsgKexInit = 20;
inline constexpr uint8_t kMsgNewKeys = 21;

// Key-exchange methods: the fixed groups (RFC 4253 8) and the group
// exchange (RFC 4419) share 30-34; 31 means DH_REPLY in the first and
// DH_GEX_GROUP in the second.
inline constexpr uint8_t kMsgKexDhInit = 30;
inline constexpr uint8_t kMsgKexDhReply = 31;
inline constexpr uint8_t kMsgKexDhGexGroup = 31;
inline constexpr uint8_t kMsgKexDhGexInit = 32;
inline constexpr uint8_t kMsgKexDhGexReply = 33;
inline constexpr uint8_t kMsgKexDhGexRequest = 34;

// User authentication (RFC 4252, RFC 4256).
inline constexpr uint8_t kMsgUserauthRequest = 50;
inline constexpr uint8_t kMsgUserauthFailure = 51;
inline constexpr uint8_t kMsgUserauthSuccess = 52;
inline constexpr uint8_t kMsgUserauthBanner = 53;
// 60 is PASSWD_CHANGEREQ for "password", INFO_REQUEST for
// "keyboard-interactive" and PK_OK for "publickey".
inline constexpr uint8_t kMsgUserauthMethodReply = 60;
inline constexpr uint8_t kMsgUserauthInfoResponse = 61;

// Connection protocol (RFC 4254).
inline constexpr uint8_t kMsgGlobalRequest = 80;
inline constexpr uint8_t kMsgRequestSuccess = 81;
inline constexpr uint8_t kMsgRequestFailure = 82;
inline constexpr uint8_t kMsgChannelOpen = 90;
inline constexpr uint8_t kMsgChannelOpenConfirmation = 91;
inline constexpr uint8_t kMsgChannelOpenFailure = 92;
inline constexpr uint8_t kMsgChannelWindowAdjust = 93;
inline constexpr uint8_t kMsgChannelData = 94;
inline constexpr uint8_t kMsgChannelExtendedData = 95;
inline constexpr uint8_t kMsgChannelEof = 96;
inline constexpr uint8_t kMsgChannelClose = 97;
inline constexpr uint8_t kMsgChannelRequest = 98;
inline constexpr uint8_t kMsgChannelSuccess = 99;
inline constexpr uint8_t kMsgChannelFailure = 100;

}  // namespace qvn
