// The handshake's steps after the identification lines, each delegated to
// the layer that owns it.

#include "ssh/trust/host_key_check.h"
#include "ssh/connection/ssh2_cli.h"
#include "ssh/userauth/ssh2_userauth.h"

namespace qvn {

bool IKwSSH_v2_CLI::HandshakeKeyExchange() { return RunInitialKeyExchange(); }

bool IKwSSH_v2_CLI::HandshakeHostKeyCheck() {
  HostKeyCheck check;
  check.hostKey = hostKey.get();
  check.params = ConnectionParams();
  check.disconnect = [this](const char* text, int32_t code) { Disconnect(text, code); };
  return check.hostKey && check.params && VerifyHostKey(check) == 1;
}

bool IKwSSH_v2_CLI::HandshakeAuthentication() {
  return RequestUserAuthService(*this) == 1 && AuthenticateUser(*this) == 1;
}

}  // namespace qvn
