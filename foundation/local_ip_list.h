#pragma once
// The local IPv4 addresses as the dotted texts the windows show and copy.

#include <cstdint>

#include "foundation/string_array.h"

namespace qvn {

// "%d.%d.%d.%d" of a host-order address, most significant byte first.
void FormatDottedAddress(uint32_t address, char16_t out[16]);

// Empties the list, then adds every local address (127.0.0.1 first, then
// ascending); the list stays empty when the address table cannot be read.
void ListLocalIpAddresses(IKwStringArray& list);

}  // namespace qvn
