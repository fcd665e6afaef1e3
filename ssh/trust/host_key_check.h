#pragma once
// The check of the server's host key against the known hosts ("known_hosts2"
// for SSH2 after the first key exchange, "known_hosts" for SSH1 after the
// server's public key): a known key passes silently, an unknown one is
// shown to the user (and stored when accepted), a changed one ends the
// session with a warning.

#include <cstdint>
#include <functional>

#include "foundation/byte_string.h"
#include "ssh/session/connection_params.h"
#include "ssh/algorithms/ssh2_host_key.h"

namespace qvn {

inline constexpr char kHostKeyVerificationFailed[] = "Host key verification failed.";

// "[" host "]:" port and 1 when the port is not 22; 0 for port 22 (the
// caller then uses the plain host).
int FormatKnownHostName(const IKwConnectionParams& params, IKwByteString& out);

struct HostKeyCheck {
  // The active host key of the first exchange.
  IKwSSH_v2_HostKey* hostKey = nullptr;
  // Host, port and the session callback.
  const IKwConnectionParams* params = nullptr;
  // The file to check; none: "known_hosts2" in the ssh folder of the
  // application's settings (foundation/app_settings.h).
  const char16_t* knownHostsPath = nullptr;
  // The engine's Disconnect(text, event code): sends the disconnect and
  // logs the text as an error line (552).
  std::function<void(const char* text, int32_t code)> disconnect;
};

// 1 when the key is accepted; 0 ends the handshake. Questions and warnings
// go out as message-box requests (event 530); a file that exists but
// cannot be read refuses the key with an error box.
int VerifyHostKey(const HostKeyCheck& check);

// The look-up and the user's answers for a key already written as the
// tokens of its known-hosts line; VerifyHostKey and the SSH1 client share it.
struct KnownHostQuery {
  const IKwConnectionParams* params = nullptr;
  // The whole path of the file to check.
  const char16_t* knownHostsPath = nullptr;
  // The line's tokens; those before keyIndex name the host.
  const char* const* tokens = nullptr;
  const int32_t* lengths = nullptr;
  int keyIndex = 0;
  int count = 0;
  const char* keyType = nullptr;     // "ssh-rsa", "ssh-dss", "ssh-rsa1"
  const char* fingerprint = nullptr;
  const char* protocol = "SSH2";     // the captions end in " | " and this
  std::function<void(const char* text, int32_t code)> disconnect;
};

int CheckKnownHostKey(const KnownHostQuery& query);

}  // namespace qvn
