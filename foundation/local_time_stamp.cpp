// IKwByteString::SetLocalTimeStamp (byte_string.h).

#include <cstdio>
#include <ctime>

#include "foundation/byte_string.h"

namespace qvn {

// Replaces the string by the current local time in brackets; tm_year counts from 1900 and tm_mon
// from 0, so 99 and 0 print as "1999/01".
void IKwByteString::SetLocalTimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof(text), "(%04d/%02d/%02d, %02d:%02d:%02d)", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  AssignCString(text);
}

}  // namespace qvn
