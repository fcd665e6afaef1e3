#pragma once
// The key pairs of a key folder: every name X for which the folder holds
// a public-key file X.pub and a private-key file X.

#include "foundation/string_array.h"

namespace qvn {

// Empties names, then adds the key pairs in the order the folder lists
// them; gives the count. The ".pub" ending is matched in any case, as the
// folder search of the Windows build did. The private key is looked up by
// its exact name first and, only when no such file exists, by a name that
// differs in case; the name added is the private-key file's own.
int32_t ListKeyFiles(IKwStringArray& names, const char16_t* folder);

}  // namespace qvn
