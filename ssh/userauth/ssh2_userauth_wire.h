#pragma once
// Wire pieces shared by the user-authentication methods: the message
// numbers of RFC 4252 and 4256, the common head of USERAUTH_REQUEST, and
// sending a payload built in a byte record through the engine's reply wait.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "foundation/byte_string.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

class IKwSSH_v2_CLI;

inline constexpr uint8_t kMsgServiceRequest = 5;
inline constexpr uint8_t kMsgServiceAccept = 6;
inline constexpr uint8_t kMsgUserauthRequest = 50;
inline constexpr uint8_t kMsgUserauthFailure = 51;
inline constexpr uint8_t kMsgUserauthSuccess = 52;
// 60 is PASSWD_CHANGEREQ for "password", INFO_REQUEST for
// "keyboard-interactive" and PK_OK for "publickey".
inline constexpr uint8_t kMsgUserauthMethodReply = 60;
inline constexpr uint8_t kMsgUserauthInfoResponse = 61;

inline constexpr char kConnectionService[] = "ssh-connection";

// Appends {50, string user, string "ssh-connection", string method}.
void BeginUserAuthRequest(SshWriter& out, const char* user, int32_t userLength, std::string_view method);

// Sends the payload (copied into a packet buffer that is wiped afterwards:
// it may hold a password) and waits for one of the replies, handing every
// other message to the dispatcher. False on a send or read failure.
bool SendPayloadAndWait(IKwSSH_v2_CLI& engine, const IKwByteString& payload, std::initializer_list<uint8_t> replies,
                        const uint8_t** reply, int32_t* replyLength);

}  // namespace qvn
