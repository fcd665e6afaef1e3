#pragma once
// The "password" method (RFC 4252, section 8): the profile password, then
// the password the Login Agent keeps for this user on this server key, then
// typed passwords until the server accepts one, the user cancels or the
// connection ends. A server that asks for a password change gets the new
// password typed by the user; the password that finally logged in is the
// one the Login Agent keeps.

#include <cstdint>

#include "foundation/byte_string.h"
#include "ssh/userauth/ssh2_userauth_method.h"

namespace qvn {

class IKwSSH_v2_UserAuth_password : public IKwSSH_v2_UserAuth {
 public:
  const char* GetName() const override { return "password"; }
  int Authenticate(IKwSSH_v2_CLI& engine) override;
};

// How often one attempt may answer a server that refuses the new password
// and asks again; a server that never stops asking is refused after that.
inline constexpr int kMaxPasswordChangeRounds = 5;

// What a password request tells its caller beyond success.
struct IKwPasswordChangeResult {
  bool cancelled = false;  // the user cancelled the new-password prompt
  bool changed = false;    // the server took a new password: newPassword
  IKwByteString newPassword;
};

// One password request; 1 when the server accepted it (possibly after a
// password change, see `change`).
int RequestPasswordAuth(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, const char* password,
                        int32_t passwordLength, IKwPasswordChangeResult& change);

// Asks for a new password with the prompt text and sends the change request
// with the old one; asks again (with the server's new prompt) while the
// server refuses the new password, at most kMaxPasswordChangeRounds times.
// 1 when the server accepted the change.
int RequestPasswordChange(IKwSSH_v2_CLI& engine, const char* user, int32_t userLength, const char* oldPassword,
                          int32_t oldLength, const char* promptText, IKwPasswordChangeResult& change);

}  // namespace qvn
