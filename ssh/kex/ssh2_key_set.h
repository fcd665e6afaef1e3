#pragma once
// IKwSsh2KeySet: what one key exchange builds before it takes effect: the
// host-key object of the negotiated algorithm, the session identifier (first
// exchange only), the algorithm objects of both directions (keyed by the
// exchange) and the two KEXINIT payloads that enter the exchange hash. The
// transport owns it from the first KEXINIT of an exchange (sent or
// received) until the switch to the new keys.

#include <memory>

#include "foundation/byte_string.h"
#include "ssh/algorithms/ssh2_host_key.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn {

struct IKwSsh2KeySet {
  std::unique_ptr<IKwSSH_v2_HostKey> hostKey;
  IKwByteString sessionId;
  IKwSsh2DirectionKeys outgoing;  // null objects mean "none"
  IKwByteString I_C;              // our KEXINIT payload, from its message byte
  IKwSsh2DirectionKeys incoming;
  IKwByteString I_S;  // the server's

  // Destroys every object and frees both payloads.
  void Free() {
    hostKey.reset();
    sessionId.Release();
    outgoing = IKwSsh2DirectionKeys();
    I_C.Release();
    incoming = IKwSsh2DirectionKeys();
    I_S.Release();
  }
};

}  // namespace qvn
