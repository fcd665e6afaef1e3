#pragma once
// Overwrites memory that held a secret so that the bytes do not survive the
// free. Every buffer that may carry a password, pass phrase, key or shared
// secret goes through this before it is released or replaced.

#include <cstddef>

namespace qvn {

void SecureWipe(void* data, std::size_t size);

}  // namespace qvn
