/*
 * Walks the file token by token, with i counting how many wanted tokens the current line has
 * matched so far. A mismatch or line end before keyIndex moves on to the next line; from keyIndex
 * on it means a changed key.
 */
#include "ssh/trust/known_hosts_lookup.h"

#include <cstring>

#include "platform/win_error.h"
#include "ssh/codec/byte_file_reader.h"
#include "ssh/codec/file_token_reader.h"

namespace qvn {

KnownHostResult LookupKnownHost(const char16_t* path, const char* const* tokens, const int32_t* lengths,
                                int keyIndex, int count) {
  ByteFileReader file;
  if (!file.Open(path)) {
    uint32_t error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kKnownHostNone : kKnownHostUnreadable;
  }
  IKwMemBlock token;
  int i = 0;
  for (;;) {
    int32_t length = 0;
    TokenPlace place;
    uint8_t* data = ReadTokenFromFile(file, token, 0, length, TokenMode::Word, &place);
    // Tested before the null check below, so a read error is not mistaken for the end of the file
    // and reported as an unknown host.
    if (file.failed()) return kKnownHostUnreadable;
    // A line that ended before its key was compared holds another key.
    if ((!data || place.lineEndBefore) && i > 0) {
      if (i >= keyIndex) return kKnownHostChanged;
      i = 0;
    }
    if (!data) return kKnownHostNone;

    bool equal = length == lengths[i] && std::memcmp(data, tokens[i], static_cast<size_t>(length)) == 0;
    if (equal) {
      if (++i == count) return kKnownHostMatch;
      if (place.lineEndAfter) {
        if (i >= keyIndex) return kKnownHostChanged;
        i = 0;
      }
      continue;
    }
    if (i >= keyIndex) return kKnownHostChanged;
    i = 0;
    // A mismatching token that ended its line needs no skip, which would otherwise swallow the
    // following entry.
    if (!place.lineEndAfter) SkipRestOfLine(file);
    if (file.failed()) return kKnownHostUnreadable;
  }
}

}  // namespace qvn
