/*
 * Clears the texts of a session's settings; ports, callbacks, the protocol mode and the shared
 * proxy pointer keep their values.
 */
#include "ssh/session/connection_params.h"

namespace qvn {

void IKwConnectionParams::Release() {
  host.Release();
  ipText.Release();
  user.Release();
  password.Release();
  V_C.Release();
  V_S.Release();
}

void IKwConnectionParams::ReleaseCredentials() {
  user.Release();
  password.Release();
}

void IKwSessionSettings::Release() {
  connectionParams.Release();
  ssh2Prefs.publicKeyFile.FreeBuffer();
  ssh2Prefs.hostBasedKeyFile.FreeBuffer();
  ssh1Prefs.keyName.FreeBuffer();
}

}  // namespace qvn
