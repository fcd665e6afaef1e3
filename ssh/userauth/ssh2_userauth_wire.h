#pragma once
// Wire pieces shared by the user-authentication methods: the common head
// of USERAUTH_REQUEST and the service it asks for.

#include <cstdint>
#include <string_view>

#include "ssh/codec/ssh_writer.h"
#include "ssh/transport/ssh2_message_numbers.h"

namespace qvn {

inline constexpr char kConnectionService[] = "ssh-connection";

// Appends {50, string user, string "ssh-connection", string method}.
void BeginUserAuthRequest(SshWriter& out, const char* user, int32_t userLength, std::string_view method);

}  // namespace qvn
