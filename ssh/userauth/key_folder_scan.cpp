/*
 * Lists a folder and picks the public key entries to offer, then finds the private key file that
 * belongs to each. Entries travel as bare names and are joined to the folder only for the stat
 * checks, so a caller has to pass the same folder to both lookups. Nothing is cached: each call
 * reads the folder again, and a folder that can't be opened simply gives no entries.
 */
#include "ssh/userauth/key_folder_scan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "foundation/app_settings.h"
#include "platform/file_system.h"
#include "platform/string_compare.h"

namespace qvn {

namespace {

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
  }
  // Sorting is by byte value, so upper case comes before lower case; it also settles which entry
  // MatchName takes when several differ only in case.
  std::sort(names.begin(), names.end());
  return names;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a key file counts, while a dangling link fails here.
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return lstrcmpiW(WidePath(a).c_str(), WidePath(b).c_str()) == 0;
}

bool HasPubExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  // The last dot decides: "id.rsa.PUB" is compared by ".PUB" and accepted, "id.pub.bak" by ".bak"
  // and left out.
  return dot != std::string::npos && SameIgnoringCase(name.substr(dot), ".pub");
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The exact name when present, else the first entry equal to it but for
// case, else empty.
std::string MatchName(const std::vector<std::string>& entries, const std::string& name) {
  if (std::find(entries.begin(), entries.end(), name) != entries.end()) return name;
  for (const std::string& e : entries)
    if (SameIgnoringCase(e, name)) return e;
  return std::string();
}

}  // namespace

std::string SshKeyFolder() {
  IKwWideString ssh;
  if (!GetSshFolderPath(ssh)) return std::string();
  return NativePath(ssh.GetString()) + "keys/";
}

std::vector<std::string> FindPublicKeyEntries(const std::string& folder, const std::string& keyName) {
  std::vector<std::string> entries = ListFolder(folder);
  std::vector<std::string> found;
  if (keyName.empty()) {
    for (const std::string& e : entries)
      if (HasPubExtension(e) && !IsFolder(Join(folder, e))) found.push_back(e);
    return found;
  }
  std::string match = MatchName(entries, keyName + ".pub");
  if (!match.empty() && !IsFolder(Join(folder, match))) found.push_back(match);
  return found;
}

std::string FindPrivateKeyBeside(const std::string& folder, const std::string& publicEntry) {
  size_t dot = publicEntry.find_last_of('.');
  std::string stem = publicEntry.substr(0, dot);
  // An entry named just ".pub" has an empty stem; without this return, Join would yield the folder
  // itself.
  if (stem.empty()) return std::string();
  if (IsRegularFile(Join(folder, stem))) return stem;
  // Reached only when the exact name is no usable file, so the second folder listing is avoided in
  // the usual case.
  for (const std::string& e : ListFolder(folder))
    if (e != stem && SameIgnoringCase(e, stem) && IsRegularFile(Join(folder, e))) return e;
  return std::string();
}

}  // namespace qvn
