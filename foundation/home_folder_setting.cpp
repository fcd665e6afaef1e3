/*
 * Settles the user's home folder by trying sources in order: the stored registry value, the
 * documents folder, the home folder and finally the program's folder. Reading turns to the default
 * whenever it has collected no text, so storing an empty path, which deletes the value, brings the
 * default back.
 */
#include "foundation/home_folder_setting.h"

#include <string>

#include "foundation/file_paths.h"
#include "platform/file_system.h"
#include "platform/registry_store.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

// The room the value gets: 260 UTF-16 units, the terminator included.
constexpr uint32_t kValueBytes = 520;
constexpr int32_t kMaxHomeUnits = 259;

bool IsFolder(const std::string& path) {
  std::u16string wide = WidePath(path);
  uint32_t attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so without the first
  // test a missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void AssignPath(IKwWideString& out, const std::string& path) {
  std::u16string wide = WidePath(path);
  out.Assign(wide.c_str(), static_cast<int32_t>(wide.size()));
}

}  // namespace

void ReadHomeFolderSetting(IKwWideString& out, const UserFolders& folders) {
  // Emptied first because the check at the end takes an empty out to mean that no usable value was
  // found.
  out.Assign(nullptr, 0);
  uint8_t bytes[kValueBytes];
  uint32_t size = sizeof bytes;
  uint32_t type = REG_NONE;
  RegistryStore store = RegistryStore::ForUser(folders);
  if (store.QueryValue(kAppRegistryKey, kHomeFolderValue, &type, bytes, &size) == ERROR_SUCCESS) {
    // The text runs to its first 0 unit: a stored terminator (or a missing
    // one) never makes the length negative or cuts a unit off, and an odd
    // last byte is no unit.
    int32_t units = static_cast<int32_t>(size / 2);
    int32_t length = 0;
    while (length < units && (bytes[2 * length] | bytes[2 * length + 1]) != 0) ++length;
    // 520 bytes without a 0 unit give length 260, one too many; the value is then ignored whole,
    // as a shortened path would name another folder.
    if (length <= kMaxHomeUnits) {
      for (int32_t i = 0; i < length; ++i) {
        // Units are stored low byte first: 0x41 0x00 is "A".
        out.AppendChar(static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
      }
    }
  }
  if (out.IsEmpty()) GetDefaultHomeFolder(out, folders);
}

uint32_t WriteHomeFolderSetting(const IKwWideString& path, const UserFolders& folders) {
  RegistryStore store = RegistryStore::ForUser(folders);
  if (path.IsEmpty()) return store.DeleteValue(kAppRegistryKey, kHomeFolderValue);
  return store.WriteString(kAppRegistryKey, kHomeFolderValue, path.GetString());
}

void GetDefaultHomeFolder(IKwWideString& out, const UserFolders& folders) {
  std::string documents = folders.XdgUserDir("XDG_DOCUMENTS_DIR");
  if (!documents.empty()) {
    std::u16string wide = WidePath(documents);
    // The result is not looked at: the folder test that follows decides, and on failure the search
    // goes on with the home folder.
    CreateDirectoryPath(wide.c_str());
    if (IsFolder(documents)) return AssignPath(out, documents);
  }
  if (!folders.home.empty()) {
    std::string inHome = (folders.home == "/" ? "" : folders.home) + "/Documents";
    if (IsFolder(inHome)) return AssignPath(out, inHome);
    if (IsFolder(folders.home)) return AssignPath(out, folders.home);
  }
  AssignPath(out, folders.programFolder);
}

}  // namespace qvn
