/*
 * Extracts a profile name from the command line and tests it against the disk, first as written
 * and then with the extension.
 */
#include "foundation/profile_argument.h"

#include "foundation/file_paths.h"

namespace qvn {

int ResolveProfileArgument(const char16_t* commandLine, IKwWideString& out) {
  if (!commandLine || !commandLine[0]) return 0;
  const char16_t* p = commandLine;
  while (*p && *p <= 0x20) ++p;
  const char16_t* end;
  if (*p == u'"') {
    ++p;
    end = p;
    while (*end && *end != u'"') ++end;
  } else {
    end = p;
    while (*end) ++end;
  }
  out.Assign(p, static_cast<int32_t>(end - p));
  if (IsExistingFile(out.GetString())) return 1;
  // Remembered so that a failed second test can take ".qvn" off again.
  int32_t written = out.length;
  out.Append(u".qvn");
  if (IsExistingFile(out.GetString())) return 1;
  out.SetLength(written);
  return 0;
}

}  // namespace qvn
