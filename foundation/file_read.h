#pragma once
// Reading files whole or line by line.

#include <cstdint>

#include "foundation/byte_string.h"

namespace qvn {

// Empties out, then reads the whole file into it (followed by the record's
// terminator). False, with the last error set, when the file cannot be
// opened, sized or read, or is a folder; an empty file gives true and an
// empty record.
bool ReadFileBytes(const char16_t* path, IKwByteString& out);

// Receives one line: its bytes (a 0 byte follows them in memory), its
// length, 1 for the last line of a file without a final line break, and
// the caller's value. Returns 0 to stop reading.
using TextLineCallback = int (*)(const char* line, int32_t length, int isLast, void* user);

// Hands every line of the file to the callback. Lines end at CR or LF;
// after a line end, bytes 0x00 to 0x20 are skipped (so CR LF, blank lines
// and the next line's indentation disappear), which can hand over a line
// of length 0 where a line end opens a 1024-byte piece; callbacks ignore
// those. False when the file cannot be opened or a read fails (lines read
// before are still handed over); true otherwise, also when the callback
// stopped the reading.
bool ReadTextFileLines(TextLineCallback callback, const char16_t* path, void* user);

}  // namespace qvn
