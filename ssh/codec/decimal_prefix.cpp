/*
 * Collects leading decimal digits into a 64-bit number and gives up at the sixteenth, so "1.99"
 * yields 1 and a pointer to the dot.
 */
#include "ssh/codec/decimal_prefix.h"

namespace qvn {

const char* ParseDecimalPrefix(const char* text, uint64_t* value) {
  if (!text) return nullptr;
  uint64_t number = 0;
  int digits = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits >= 16) return nullptr;
    number = number * 10 + uint64_t(*p - '0');
  }
  if (*p && digits == 0) return nullptr;
  if (value) *value = number;
  return p;
}

}  // namespace qvn
