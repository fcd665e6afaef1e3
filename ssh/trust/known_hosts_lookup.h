#pragma once
// The known-hosts files: "known_hosts2" lines {host token, key type, Base64
// key blob}, "known_hosts" lines {host token, bits, e, n}, each token
// separated by blanks, one entry per line.

#include <cstdint>

namespace qvn {

enum KnownHostResult : int {
  // The file exists but cannot be read: no answer, so a changed key is
  // never taken for an unknown one.
  kKnownHostUnreadable = 0,
  kKnownHostNone = 1,
  kKnownHostMatch = 2,
  kKnownHostChanged = 3,
};

// Looks the tokens up line by line. Tokens compare by length and bytes
// (case matters). The first line whose tokens before `keyIndex` all match
// decides: the same remaining tokens give Match, anything else (another
// key, or the line ending early) Changed. A missing file gives None.
KnownHostResult LookupKnownHost(const char16_t* path, const char* const* tokens, const int32_t* lengths,
                                int keyIndex, int count);

}  // namespace qvn
