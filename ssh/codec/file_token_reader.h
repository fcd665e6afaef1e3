#pragma once
// ReadTokenFromFile: one token of a text file, read byte by byte. Shared by
// the known-hosts lookup and the key-file readers.

#include <cstdint>

#include "foundation/mem_block.h"
#include "ssh/codec/byte_file_reader.h"

namespace qvn {

enum class TokenMode {
  // Skips bytes up to 0x20 (line ends included), then takes bytes above
  // 0x20 up to the next byte of 0x20 or below.
  Word,
  // Skips bytes up to 0x20 (line ends included), then takes the rest of
  // that line: bytes of 0x20 and above, up to the first control byte.
  Line,
  // The rest of the current line after blanks and TABs, never crossing a
  // line end: empty when the line ends right away.
  RestOfLine,
};

// Where the token stood relative to line ends.
struct TokenPlace {
  // A CR or LF was skipped before the token began.
  bool lineEndBefore = false;
  // The token ended at a CR or LF (consumed) or at the end of the file.
  bool lineEndAfter = false;
};

// The longest token kept; a longer one fails the file (marked failed).
inline constexpr int32_t kMaxFileToken = 1 << 20;

// Reads one token into `buffer` from `offset` on (the buffer grows as
// needed, keeping the bytes before the offset); `outLength` counts the
// bytes stored, without a terminator. Gives the buffer's data, or none at
// the end of the file before any token byte (RestOfLine: before any byte at
// all). After a read error the bytes read so far are kept and
// file.failed() is true.
uint8_t* ReadTokenFromFile(ByteFileReader& file, IKwMemBlock& buffer, int32_t offset, int32_t& outLength,
                           TokenMode mode, TokenPlace* place = nullptr);

// Skips the bytes up to and including the next line end.
void SkipRestOfLine(ByteFileReader& file);

}  // namespace qvn
