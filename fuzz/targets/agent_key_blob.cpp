// A Login Agent key blob (tag byte, then the numbers): refused, or a
// consistent key that signs and writes the same blob back.

#include <vector>

#include "fuzz/support/private_key_checks.h"
#include "ssh/keys/key_blob.h"
#include "ssh/keys/private_key_file.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<uint8_t> blob(data, data + size);
  IKwPrivateKeyFile holder;
  if (CreatePrivateKeyFromBlob(blob.empty() ? nullptr : blob.data(), holder, static_cast<int32_t>(blob.size()))) {
    fuzz::CheckLoadedPrivateKey(*holder.key);
  }

  // The string splitter on its own, with every slot layout the keys use.
  KeyComponent parts[6];
  const int slots[6] = {0, 1, 2, 3, 4, 5};
  for (int count = 1; count <= 6; ++count) {
    SplitKeyBlobStrings(6, blob.data(), blob.size(), parts, slots, count);
  }
  return 0;
}
