#pragma once
// The user's choice of home folder, kept in the per-user registry, and the
// home folder that applies when there is no choice.

#include <cstdint>

#include "foundation/wide_string.h"
#include "platform/user_folders.h"

namespace qvn {

// The program's registry key and the value that holds the home folder.
inline constexpr char16_t kAppRegistryKey[] = u"Software\\Varnel\\Quorvane";
inline constexpr char16_t kHomeFolderValue[] = u"HomeFolderPath";

// out becomes the stored home folder; when there is none (or it is empty,
// or longer than 259 units), GetDefaultHomeFolder's. A stored value is
// read up to its first 0 unit; a value of 0 or 1 bytes is empty, and one
// without a terminator keeps all its units.
void ReadHomeFolderSetting(IKwWideString& out, const UserFolders& folders);
// Stores a non-empty path as the home folder (REG_SZ with its terminator)
// or deletes the value for an empty one. Gives the registry status
// (ERROR_SUCCESS, or why the store was left as it was).
uint32_t WriteHomeFolderSetting(const IKwWideString& path, const UserFolders& folders);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs
// (created when missing), else home + "/Documents" when it exists, else
// the home folder; the program's folder when there is no home at all.
void GetDefaultHomeFolder(IKwWideString& out, const UserFolders& folders);

}  // namespace qvn
