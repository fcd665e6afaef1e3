#pragma once
// Opening a file or folder with the desktop's default application.

namespace qvn {

// Runs xdg-open with the path as its one argument (never through a shell,
// so no character in the path is interpreted). True when xdg-open was
// started; false, with the last error set, when it could not be.
bool ShellOpen(const char16_t* path);

}  // namespace qvn
