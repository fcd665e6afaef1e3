/*
 * Reads a folder with opendir and readdir, and classifies each entry with fstatat relative to the
 * open directory, so no full path is built per entry. A failed opendir reaches the caller through
 * FailFromErrno.
 */
#include "platform/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_system.h"

namespace qvn {

bool ListDirectory(const char16_t* folder, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  std::string base = NativePath(folder);
  if (base.empty()) return false;
  DIR* dir = opendir(base.c_str());
  if (!dir) return FailFromErrno();
  int fd = dirfd(dir);
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::u16string wide = WidePath(name);
    if (NativePath(wide.c_str()) != name) continue;
    DirectoryEntry entry;
    entry.name = std::move(wide);
    struct stat st;
    if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entry.isLink = S_ISLNK(st.st_mode);
    if (entry.isLink) {
      struct stat target;
      // This second fstatat follows the link; a dangling link makes it fail and is listed as a
      // link that is no folder.
      entry.isFolder = fstatat(fd, name.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
    } else {
      entry.isFolder = S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  return true;
}

}  // namespace qvn
