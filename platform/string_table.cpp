/*
 * Copies a string resource into the caller's buffer, cut to fit: a bufferMax of 5 leaves room for
 * 4 units and the terminator.
 */
#include "platform/string_table.h"

#include "platform/code_page.h"
#include "res/string_table.h"

namespace qvn {

int32_t LoadStringW(uint32_t id, char16_t* buffer, int32_t bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  const char16_t* text = FindStringResource(id);
  int32_t n = WideLength(text);
  if (n > bufferMax - 1) n = bufferMax - 1;
  for (int32_t i = 0; i < n; ++i) buffer[i] = text[i];
  buffer[n] = 0;
  return n;
}

}  // namespace qvn
