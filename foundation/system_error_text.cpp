/*
 * Builds a readable message for an error code from the system's text, or from the bare number when
 * there is none.
 */
#include "foundation/system_error_text.h"

#include <cstdio>

#include "platform/code_page.h"
#include "platform/system_message.h"

namespace qvn {

bool FormatSystemError(IKwWideString& out, uint32_t code, bool appendCode) {
  if (code == 0) return false;
  char hex[32];
  const char16_t* text = SystemMessageText(code);
  if (!text) {
    std::snprintf(hex, sizeof hex, "Error Code: 0x%08x", code);
    out.AssignMultiByteString(hex, CP_UTF8);
    return !out.IsEmpty();
  }
  // Trailing control characters such as a line end are then stripped, so the appended code stays
  // on the message's line.
  out.Assign(text, -1);
  while (out.length > 0 && out.buffer[out.length - 1] < 0x20) out.SetLength(out.length - 1);
  if (appendCode) {
    std::snprintf(hex, sizeof hex, " (0x%08x)", code);
    out.AppendMultiByteString(hex, CP_UTF8);
  }
  return !out.IsEmpty();
}

}  // namespace qvn
