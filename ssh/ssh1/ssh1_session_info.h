#pragma once
// The 8-bit text that the main window shows for "Session Info" of an SSH1
// session: protocol and server version, the cipher, the compression level,
// and the active random-number provider of the cryptographic engine.

#include "foundation/byte_string.h"

namespace qvn {

class IKwSSH_v1;

void BuildSsh1SessionInfoText(IKwByteString& text, const IKwSSH_v1& engine);

}  // namespace qvn
