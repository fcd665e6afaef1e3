#include "foundation/shell_open.h"

#include "platform/file_system.h"
#include "platform/process_launch.h"
#include "platform/win_error.h"

namespace qvn {

bool ShellOpen(const char16_t* path) {
  std::string native = NativePath(path);
  if (native.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // A relative path that starts with "-" would read as an option.
  if (native[0] == '-') native.insert(0, "./");
  return LaunchDetached("xdg-open", {native});
}

}  // namespace qvn
