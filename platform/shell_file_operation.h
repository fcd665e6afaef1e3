#pragma once
// The shell's file operation (SHFileOperationW with no flags) for the
// profile folder tree: move, copy, delete and rename one file or folder,
// with the shell's safety:
//   - delete asks first, then deletes for good, a folder with everything
//     in it; a symbolic link is removed itself, never what it points to;
//   - move and copy into a folder ask before a file of the same name is
//     replaced (No: nothing happens, failure); an existing folder of that
//     name is never replaced or merged;
//   - rename never replaces anything;
//   - copying a folder copies the links inside it as links, so nothing
//     outside the tree is read or written through them;
//   - a folder is never moved or copied into itself or its own sub-folders.
// Questions and errors are shown through MessageBoxW (platform/
// message_box.h), owned by the given window. The result is true only when
// the operation was done.

#include <cstdint>

namespace qvn {

inline constexpr uint32_t FO_MOVE = 1;
inline constexpr uint32_t FO_COPY = 2;
inline constexpr uint32_t FO_DELETE = 3;
inline constexpr uint32_t FO_RENAME = 4;

// FO_MOVE and FO_COPY: to is a folder (the item goes into it under its own
// name) or the new path. FO_RENAME: to is the new path. FO_DELETE: no to.
bool ShellFileOperation(void* owner, uint32_t operation, const char16_t* from, const char16_t* to);

}  // namespace qvn
