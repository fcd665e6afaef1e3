// The handshake's steps after the identification lines, each delegated to
// the layer that owns it.

#include "ssh/ssh2_cli.h"

namespace qvn {

bool IKwSSH_v2_CLI::HandshakeKeyExchange() { return false; }

bool IKwSSH_v2_CLI::HandshakeHostKeyCheck() { return false; }

bool IKwSSH_v2_CLI::HandshakeAuthentication() { return false; }

}  // namespace qvn
