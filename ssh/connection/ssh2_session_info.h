#pragma once
// The 8-bit text that the main window shows for "Session Info" and in its
// connection-details group: protocol and server version, each direction's
// cipher, MAC and compression, and the active providers of the
// cryptographic engine.

#include "foundation/byte_string.h"
#include "ssh/transport/ssh2_transport.h"

namespace qvn {

void BuildSsh2SessionInfoText(IKwByteString& text, const char* serverVersion, const IKwSsh2DirectionNames& out,
                              const IKwSsh2DirectionNames& in);
// The same for an engine: its server version and the names its transport
// published (safe while a re-key replaces the algorithm objects).
void BuildSsh2SessionInfoText(IKwByteString& text, const IKwSSH_v2_TransportLayer& engine);

}  // namespace qvn
