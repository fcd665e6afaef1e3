#pragma once
// SSH2 user authentication (RFC 4252) as the handshake runs it on the
// session thread, after the key exchange and the host-key check:
//
//   RequestUserAuthService(engine)  "ssh-userauth" service request
//   AuthenticateUser(engine)        "none" probe for the server's methods,
//                                   then the profile's methods in order
//
// The methods are classes created per attempt by name. Questions to the
// user and Login Agent look-ups go through the engine's callback and block
// the session thread until the user interface has answered.

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/byte_string.h"
#include "ssh/userauth/ssh2_userauth_method.h"

namespace qvn {

class IKwSSH_v2_CLI;

// "password", "keyboard-interactive", "publickey" or "hostbased" (ASCII
// case ignored); none for any other name.
std::unique_ptr<IKwSSH_v2_UserAuth> CreateUserAuthMethod(std::string_view name);

// SERVICE_REQUEST "ssh-userauth"; 1 when the server accepted exactly that
// service, 0 otherwise (the handshake fails).
int RequestUserAuthService(IKwSSH_v2_CLI& engine);

// The "none" request. 1 with the server's method list in `methods`, or 1
// with an empty list and *authenticated set when the server let the user in
// without any method. 0 when the server sent no usable list or the read
// failed.
int ProbeUserAuthNone(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, IKwByteString& methods,
                      bool* authenticated = nullptr);

// The whole authentication: 1 when the user is authenticated (one method
// succeeded, or the server accepted "none"), else 0. Logs "Trying '%s'
// user auth. method..." and the outcome of every method tried, and sets the
// transport's authenticated flag on success.
int AuthenticateUser(IKwSSH_v2_CLI& engine);

}  // namespace qvn
