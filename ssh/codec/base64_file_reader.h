#pragma once
// ReadBase64FromFile: the Base64 body of a key file, decoded line by line
// until a line that is not Base64 (such as the END line) or the end of the
// file.

#include <cstdint>

#include "foundation/mem_block.h"
#include "ssh/codec/byte_file_reader.h"

namespace qvn {

struct Base64FileSource {
  ByteFileReader* file = nullptr;
  // Bytes at the start of the buffer that are read but not yet decoded
  // (the first body line).
  int32_t pending = 0;
  // The decoder's carry between lines.
  uint8_t state = 0;
};

// Decodes the pending bytes in place, then every following line appended
// after them; gives the total decoded length, 0 when the first bytes are
// not Base64.
int32_t ReadBase64FromFile(Base64FileSource& source, IKwMemBlock& buffer);

}  // namespace qvn
