#pragma once
// AssignUnits: bytes as UTF-16 units (two bytes each, in the machine's
// order; an odd last byte is dropped), for targets whose entry point takes
// wide text.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/wide_string.h"

namespace qvn::fuzz {

// text becomes size / 2 units, not terminated past its length.
inline void AssignUnits(IKwWideString& text, const void* bytes, size_t size) {
  size_t units = size / 2;
  char16_t* p = text.GetBuffer(static_cast<int32_t>(units));
  if (units > 0) std::memcpy(p, bytes, units * 2);  // an empty run may have no address
  text.SetLength(static_cast<int32_t>(units));
}

}  // namespace qvn::fuzz
