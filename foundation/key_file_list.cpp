/*
 * Pairs public-key files with private-key files by reading the whole folder into a list and then
 * testing each entry. The list is kept because the search for a name in another case has to go
 * through all entries again.
 */
#include "foundation/key_file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/string_compare.h"

namespace qvn {
namespace {

bool IsFile(const std::string& path) {
  // stat follows symbolic links, so a link to a key file counts as a file.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool EndsWithPub(const std::string& name) {
  // A file named just ".pub" is refused, so the stem cut from an accepted name has at least one
  // character.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".pub";
}

}  // namespace

int32_t ListKeyFiles(IKwStringArray& names, const char16_t* folder) {
  names.RemoveAll();
  std::string base = NativePath(folder);
  if (base.empty()) return 0;
  DIR* dir = opendir(base.c_str());
  if (!dir) return 0;
  std::vector<std::string> entries;
  while (dirent* e = readdir(dir)) entries.emplace_back(e->d_name);
  closedir(dir);
  if (base.back() != '/') base += '/';

  for (const std::string& entry : entries) {
    if (!EndsWithPub(entry) || !IsFile(base + entry)) continue;
    // The name without the part from its last ".".
    std::string stem = entry.substr(0, entry.find_last_of('.'));
    std::string found;
    if (IsFile(base + stem)) {
      found = stem;
    } else {
      std::u16string wideStem = WidePath(stem);
      for (const std::string& other : entries) {
        if (other != stem && lstrcmpiW(WidePath(other).c_str(), wideStem.c_str()) == 0 && IsFile(base + other)) {
          found = other;
          break;
        }
      }
    }
    // When the text cannot be added the loop ends, and the pairs found so far are kept.
    if (!found.empty() && !names.Add(WidePath(found).c_str())) break;
  }
  return names.count;
}

}  // namespace qvn
