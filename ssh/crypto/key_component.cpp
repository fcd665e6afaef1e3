/*
 * Bytes are read as a big-endian number; without them a positive length is itself the value (65537
 * gives 65537), and otherwise the result is zero.
 */
#include "ssh/crypto/key_component.h"

namespace qvn {

BignumPtr ComponentToBignum(const KeyComponent& component) {
  if (component.HasBytes()) return BignumPtr(BN_bin2bn(component.data, component.length, nullptr));
  BignumPtr number(BN_new());
  if (!number) return nullptr;
  if (component.length > 0 && !BN_set_word(number.get(), static_cast<BN_ULONG>(component.length))) return nullptr;
  return number;
}

}  // namespace qvn
