#pragma once
// Numbers in the key data of SSH.com private-key files: a uint32 bit count
// (big-endian), then ceil(bits / 8) bytes of big-endian magnitude.

#include "ssh/crypto/key_component.h"
#include "ssh/codec/ssh_reader.h"

namespace qvn {

// Fails when the count or the bytes run past the data.
bool ReadSshComNumber(SshReader& reader, KeyComponent& out);

}  // namespace qvn
