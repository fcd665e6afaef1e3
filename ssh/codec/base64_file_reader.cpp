/*
 * Decodes a Base64 body inside one block: each further line is read in right behind the bytes
 * decoded so far and decoded where it lies.
 */
#include "ssh/codec/base64_file_reader.h"

#include "foundation/base64.h"
#include "ssh/codec/file_token_reader.h"

namespace qvn {

int32_t ReadBase64FromFile(Base64FileSource& source, IKwMemBlock& buffer) {
  if (!source.file || source.pending <= 0 || source.pending > buffer.size) return 0;
  int32_t total = Base64Decode(reinterpret_cast<char*>(buffer.data), &source.state, source.pending);
  source.pending = 0;
  if (total <= 0) return 0;
  for (;;) {
    int32_t length = 0;
    if (!ReadTokenFromFile(*source.file, buffer, total, length, TokenMode::Line) || length == 0) break;
    int32_t n = Base64Decode(reinterpret_cast<char*>(buffer.data + total), &source.state, length);
    // A line that does not decode ends the body, and the bytes of the lines before it still count.
    if (n < 0) break;
    total += n;
  }
  return total;
}

}  // namespace qvn
