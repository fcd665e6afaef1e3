/*
 * Writes big numbers as a tagged, length-prefixed key blob and splits length-prefixed strings into
 * key components that point into the input. SplitKeyBlobStrings reads no tag, so it must be given
 * the bytes after it.
 */
#include "ssh/keys/key_blob.h"

#include <climits>

#include "ssh/codec/ssh_reader.h"
#include "ssh/codec/ssh_writer.h"

namespace qvn {

int32_t EncodeKeyBlob(IKwMemBlock& out, uint8_t tag, const BIGNUM* const* numbers, int count) {
  // Summed in 64 bits so the limit check sees the true size: a 3-byte number and a null one need 1
  // + 7 + 4 = 12.
  int64_t total = 1;
  for (int i = 0; i < count; ++i) total += 4 + (numbers[i] ? BN_num_bytes(numbers[i]) : 0);
  if (total > INT32_MAX || !out.Resize(0, static_cast<int32_t>(total))) return 0;
  uint8_t* p = out.data;
  *p++ = tag;
  for (int i = 0; i < count; ++i) {
    // These sizes must match the first pass, as nothing else bounds p.
    int n = numbers[i] ? BN_num_bytes(numbers[i]) : 0;
    StoreUint32(p, static_cast<uint32_t>(n));
    p += 4;
    if (n > 0) BN_bn2bin(numbers[i], p);
    p += n;
  }
  return static_cast<int32_t>(total);
}

bool SplitKeyBlobStrings(int slotCount, const uint8_t* bytes, size_t length, KeyComponent* out,
                         const int* slotPerString, int stringCount) {
  // Cleared first, so slots that no string reaches are empty rather than stale.
  for (int i = 0; i < slotCount; ++i) out[i] = KeyComponent{};
  SshReader reader(bytes, length);
  for (int i = 0; i < stringCount; ++i) {
    const uint8_t* data;
    uint32_t n;
    if (!reader.ReadString(data, n) || n > INT32_MAX) return false;
    int slot = slotPerString[i];
    if (slot < 0 || slot >= slotCount) return false;
    out[slot] = KeyComponent{n ? data : nullptr, static_cast<int32_t>(n)};
  }
  return true;
}

}  // namespace qvn
