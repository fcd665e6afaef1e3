#pragma once
// The text with which a key file's pass phrase is asked for, by the session
// and by the Login Agent dialog alike.

#include "foundation/byte_string.h"

namespace qvn {

// "Please enter the password for the following private key file:" and the
// file-name part of the path (the whole path when it has no "/" or ends
// with one), 8-bit.
void BuildKeyPassphrasePrompt(const char16_t* path, IKwByteString& out);

}  // namespace qvn
