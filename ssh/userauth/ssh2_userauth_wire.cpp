/*
 * Writes the fields that open a user authentication request; a null or non-positive-length user
 * becomes an empty string.
 */
#include "ssh/userauth/ssh2_userauth_wire.h"

namespace qvn {

void BeginUserAuthRequest(SshWriter& out, const char* user, int32_t userLength, std::string_view method) {
  out.PutByte(kMsgUserauthRequest);
  out.PutString(user ? user : "", user && userLength > 0 ? size_t(userLength) : 0);
  out.PutString(kConnectionService);
  out.PutString(method);
}

}  // namespace qvn
