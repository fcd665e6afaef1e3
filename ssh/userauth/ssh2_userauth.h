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

namespace qvn {

class IKwSSH_v2_CLI;

// One user-authentication method; created for one attempt and deleted
// after it.
class IKwSSH_v2_UserAuth {
 public:
  IKwSSH_v2_UserAuth() = default;
  IKwSSH_v2_UserAuth(const IKwSSH_v2_UserAuth&) = delete;
  IKwSSH_v2_UserAuth& operator=(const IKwSSH_v2_UserAuth&) = delete;

  // The wire name; none in the base class.
  virtual const char* GetName() const { return nullptr; }
  virtual ~IKwSSH_v2_UserAuth() = default;
  // Runs the method to its end: 1 success, 0 failure.
  virtual int Authenticate(IKwSSH_v2_CLI& engine) {
    (void)engine;
    return 0;
  }
};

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
