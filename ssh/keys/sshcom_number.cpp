/*
 * Reads one number as a view into the reader's data, rounding its bit count up to whole bytes:
 * 1023 bits take 128.
 */
#include "ssh/keys/sshcom_number.h"

#include <climits>

namespace qvn {

bool ReadSshComNumber(SshReader& reader, KeyComponent& out) {
  uint32_t bits;
  if (!reader.ReadUint32(bits)) return false;
  size_t bytes = (static_cast<size_t>(bits) + 7) / 8;
  const uint8_t* data;
  if (bytes > INT32_MAX || !reader.ReadBytes(bytes, data)) return reader.Fail();
  out = KeyComponent{bytes ? data : nullptr, static_cast<int32_t>(bytes)};
  return true;
}

}  // namespace qvn
