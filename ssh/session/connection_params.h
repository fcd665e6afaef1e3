#pragma once
// The settings of one session and the connection parameters that every
// engine object points to. Texts are 8-bit in the ANSI code page (UTF-8).

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/byte_string.h"
#include "ssh/session/session_callback.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"
#include "ssh/session/ssh1_prefs.h"

namespace qvn {

struct IKwProxySettings;

struct IKwConnectionParams {
  IKwByteString host;    // gateway host as the profile gives it
  IKwByteString ipText;  // dotted address reached; through a proxy the host text
  int32_t port = 22;
  IKwByteString user;
  IKwByteString password;
  IKwByteString V_C;  // our identification line, without its line end
  IKwByteString V_S;  // the server's, without CR and LF
  const char* clientId = nullptr;  // the constant kClientId; never freed
  IKwSessionCallback callback = nullptr;
  void* callbackUserData = nullptr;
  // Keeps what callbackUserData points to alive for as long as the
  // session's threads may call the callback: the session's shared state
  // holds it, and that state outlives a thread that a timed join gave up on.
  std::shared_ptr<void> callbackOwner;
  // Set when the session is being destroyed: from then on no event is
  // delivered, so the ending thread never waits for a window that is gone.
  std::atomic<bool> eventsMuted{false};

  // Frees every text (wiped: user and password are secrets).
  void Release();
  // Frees user and password only, once they are no longer needed.
  void ReleaseCredentials();
  // Delivers an event when a callback is set; 0 otherwise.
  int32_t Notify(int32_t code, intptr_t data) const {
    return callback && !eventsMuted.load() ? callback(code, data, callbackUserData) : 0;
  }
};

// Protocol modes: what the version exchange may settle on.
inline constexpr int32_t kProtocolSsh2Only = 0;
inline constexpr int32_t kProtocolSsh2OrSsh1 = 1;
inline constexpr int32_t kProtocolSsh1Only = 2;

struct IKwSessionSettings {
  // 0 SSH2 only, 1 SSH2 or else SSH1, 2 SSH1 only; the version exchange
  // writes back the protocol it settled on (0 or 2).
  int32_t protocolMode = kProtocolSsh2Only;
  IKwSsh1Prefs ssh1Prefs;
  IKwSsh2AlgorithmPrefs ssh2Prefs;
  IKwConnectionParams connectionParams;
  // Shared with the application, which may load new options while a
  // thread that a timed join gave up on still reads these; null for a
  // direct connection.
  std::shared_ptr<const IKwProxySettings> proxy;

  // Connection parameters first, then the preference texts.
  void Release();
};

}  // namespace qvn
