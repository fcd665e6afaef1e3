#pragma once
// AppendKnownHost: adds one entry to a known-hosts file.

#include <cstdint>

namespace qvn {

// Writes the tokens, separated by one blank and ended by LF, after the
// file's content; a file whose last line has no line end gets one first,
// so the entry never joins that line. The file is replaced whole through a
// temporary file (created when absent); an existing file that cannot be
// read is left alone. 1 when the entry was written, 0 otherwise.
int AppendKnownHost(const char16_t* path, const int32_t* lengths, const char* const* tokens, int count);

}  // namespace qvn
