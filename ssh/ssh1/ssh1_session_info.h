#pragma once
// The 8-bit text that the main window shows for "Session Info" of an SSH1
// session: protocol and server version, the cipher, the compression level,
// and the active random-number provider of the cryptographic engine.

#include "foundation/byte_string.h"

namespace qvn {

class IKwSSH_v1;

// The server's version line is the session's V_S (the engine only points
// to it); any thread.
void BuildSsh1SessionInfoText(IKwByteString& text, const char* serverVersion, const IKwSSH_v1& engine);

}  // namespace qvn
