#include <cstring>

#include "ssh/codec/file_token_reader.h"
#include "ssh/keys/private_key_readers.h"

namespace qvn {

int32_t SkipKeyFileHeaders(ByteFileReader& file, IKwMemBlock& buffer) {
  bool continued = false;
  for (;;) {
    int32_t length = 0;
    if (!ReadTokenFromFile(file, buffer, 0, length, TokenMode::Line) || length == 0) return 0;
    bool header = continued || std::memchr(buffer.data, ':', static_cast<size_t>(length)) != nullptr;
    continued = buffer.data[length - 1] == '\\';
    if (!header) return length;
  }
}

}  // namespace qvn
