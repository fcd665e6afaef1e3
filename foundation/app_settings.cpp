/*
 * Settles which home folder the program uses and derives its other folders from it. At start
 * InitFromCommandLine takes the home from a profile argument if it can, otherwise from the stored
 * setting, and SetHomeFolder turns either into homePath or falls back to the default.
 * GetFolderPath then builds paths from homePath, folderName and the subFolders table, so it gives
 * an empty path until a home is set. One process-wide pointer lets code without a settings object
 * reach the current one.
 */
#include "foundation/app_settings.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "foundation/file_paths.h"
#include "foundation/home_folder_setting.h"
#include "foundation/profile_argument.h"
#include "platform/file_system.h"
#include "platform/string_compare.h"

namespace qvn {

// The loops over this table stop at the kFolderTableEnd row, so it must stay last.
const IKwFolderRow kAppSubFolders[4] = {
    {kProfilesFolderKind, u"session.profiles"},
    {kSshFolderKind, u"ssh"},
    {kKeysFolderKind, u"ssh/keys"},
    {kFolderTableEnd, nullptr},
};
const char16_t kAppFolderName[] = u"Quorvane";

namespace {

// Holds a pointer without owning it. The atomic makes replacing the pointer visible to other
// threads but does not protect the object's fields.
std::atomic<CAppSettings*> gAppSettings{nullptr};

uint32_t AttributesOf(const char16_t* path) { return GetFileAttributesW(path); }

bool IsFolder(const char16_t* path) {
  uint32_t a = AttributesOf(path);
  // The invalid value has to be ruled out first: it has all bits set, so a missing path would
  // otherwise pass the directory test.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Both buffers must hold at least n units; no terminator is looked for.
bool SameUnits(const char16_t* a, const char16_t* b, int32_t n, bool ignoreCase) {
  for (int32_t i = 0; i < n; ++i) {
    if (ignoreCase ? FoldCase(a[i]) != FoldCase(b[i]) : a[i] != b[i]) return false;
  }
  return true;
}

// Where the last occurrence of marker starts in text, or -1.
int32_t FindLast(const IKwWideString& text, const IKwWideString& marker, bool ignoreCase) {
  // A marker longer than the text makes the start negative, so the loop is skipped and the result
  // is -1.
  for (int32_t at = text.length - marker.length; at >= 0; --at) {
    if (SameUnits(text.buffer + at, marker.buffer, marker.length, ignoreCase)) return at;
  }
  return -1;
}

}  // namespace

// The home kind gives homePath itself; other kinds add folderName and then the name from the
// matching row. A kind without a row ends at the application folder.
void CAppSettings::GetFolderPath(IKwWideString& out, int32_t kind) const {
  out.Assign(nullptr, 0);
  if (homePath.IsEmpty()) return;
  out.CopyFrom(homePath);
  if (kind != kHomeFolderKind) {
    out.AppendBackslash();
    out.Append(folderName);
    for (const IKwFolderRow* row = subFolders; row && row->kind != kFolderTableEnd; ++row) {
      if (row->kind == kind) {
        out.AppendBackslash();
        out.Append(row->name);
        break;
      }
    }
  }
  // Asking for a path also creates the folder, even though the method is const.
  CreateDirectoryPath(out.GetString());
}

// Removes a last component equal to folderName, ignoring case: "/data/quorvane" becomes "/data". A
// path without a slash is left alone.
void CAppSettings::StripAppFolderName(IKwWideString& path) const {
  int32_t slash = path.length;
  while (slash > 0 && path.buffer[slash - 1] != u'/') --slash;
  if (slash == 0) return;
  if (lstrcmpiW(path.buffer + slash, folderName) != 0) return;
  // "/Quorvane" leaves the root, not an empty path.
  path.SetLength(slash - 1 > 0 ? slash - 1 : 1);
}

// Returns 1 if the given folder was taken and 0 if the default was used instead. homePath is
// replaced in both cases.
int CAppSettings::SetHomeFolder(const char16_t* path) {
  IKwWideString home(path);
  while (home.length > 1 && home.buffer[home.length - 1] == u'/') home.SetLength(home.length - 1);
  if (!home.IsEmpty() && IsFolder(home.GetString())) {
    if (home.buffer[0] != u'/') {
      // A relative choice would name another folder from another working
      // folder on the next start.
      std::string cwd(4096, '\0');
      if (getcwd(cwd.data(), cwd.size())) {
        // The buffer was made 4096 units long, so it is cut back to the text getcwd wrote.
        cwd.resize(std::char_traits<char>::length(cwd.c_str()));
        std::u16string prefix = WidePath(cwd);
        if (prefix != u"/") prefix += u'/';
        // In "/work", "." becomes empty and ends as "/work" once the slash is trimmed below, while
        // "tmp" becomes "/work/tmp".
        if (home.length == 1 && home.buffer[0] == u'.') home.SetLength(0);
        home.Prepend(prefix.c_str(), static_cast<int32_t>(prefix.size()));
        if (home.length > 1 && home.buffer[home.length - 1] == u'/') home.SetLength(home.length - 1);
      }
    }
    // GetFolderPath adds folderName itself. If the application folder is chosen directly, its
    // parent must become the home, or the name would appear twice.
    StripAppFolderName(home);
    homePath = std::move(home);
    CreateDirectoryPath(homePath.GetString());
    return 1;
  }
  GetDefaultHomeFolder(homePath, userFolders);
  CreateDirectoryPath(homePath.GetString());
  return 0;
}

// Splits an argument into a home and a profile path relative to the profiles folder, without
// changing the settings. A folder is taken whole as the home. On a return of 0, home is left
// untouched and profile is empty.
int CAppSettings::SplitProfileArgument(const char16_t* argument, IKwWideString& home,
                                       IKwWideString& profile) const {
  profile.Assign(nullptr, 0);
  if (!argument || !argument[0]) return 0;
  IKwWideString arg(argument);
  uint32_t attributes = AttributesOf(arg.GetString());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    home.CopyFrom(arg);
    return 1;
  }
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A profile that does not exist yet, in a folder that does.
    int32_t slash = arg.length;
    while (slash > 0 && arg.buffer[slash - 1] != u'/') --slash;
    if (slash == 0) return 0;
    IKwWideString folder;
    // Keeps one character for a file directly under the root, so "/a.qvn" yields "/" and not an
    // empty path.
    folder.AppendChars(arg.buffer, slash - 1 > 0 ? slash - 1 : 1);
    if (!IsFolder(folder.GetString())) return 0;
  }
  // The slashes at both ends make the marker match whole folder names only.
  IKwWideString marker(u"/");
  marker.Append(folderName);
  marker.AppendChar(u'/');
  for (const IKwFolderRow* row = subFolders; row && row->kind != kFolderTableEnd; ++row) {
    if (row->kind == kProfilesFolderKind) marker.Append(row->name);
  }
  marker.AppendChar(u'/');
  // An exact match is preferred to one that ignores case. The last occurrence counts, so a home
  // may itself lie below a folder with the same names.
  int32_t at = FindLast(arg, marker, false);
  if (at < 0) at = FindLast(arg, marker, true);
  if (at < 0) return 0;
  // With the names defined above, "/data/Quorvane/session.profiles/work/a.qvn" gives the home
  // "/data" and the profile "work/a.qvn".
  home.Assign(arg.GetString(), at);
  profile.Assign(arg.buffer + at + marker.length, arg.length - at - marker.length);
  return 1;
}

void CAppSettings::InitFromCommandLine(const char16_t* commandLine, IKwWideString& profile) {
  profile.Assign(nullptr, 0);
  IKwWideString argument;
  bool hasArgument = false;
  if (commandLine && commandLine[0]) {
    ResolveProfileArgument(commandLine, argument);
    hasArgument = true;
    IKwWideString home;
    IKwWideString relative;
    // SetHomeFolder comes last in the chain because it changes homePath; the tests before it keep
    // an unusable argument from doing so.
    if (SplitProfileArgument(argument.GetString(), home, relative) && !home.IsEmpty() &&
        IsFolder(home.GetString()) && SetHomeFolder(home.GetString())) {
      // Kept for later starts: the home as settled, so that a relative
      // argument still names the same folder from elsewhere.
      WriteHomeFolderSetting(homePath, userFolders);
      if (!relative.IsEmpty()) {
        StripProfileExtension(relative);
        profile = std::move(relative);
      }
      return;
    }
  }
  // An argument that yields no home is passed on whole, with its extension, and the home comes
  // from the stored setting.
  if (hasArgument && !argument.IsEmpty()) profile.CopyFrom(argument);
  IKwWideString stored;
  ReadHomeFolderSetting(stored, userFolders);
  SetHomeFolder(stored.GetString());
}

// The caller keeps ownership and must reset the pointer before the object goes away.
void SetAppSettings(CAppSettings* settings) { gAppSettings.store(settings); }

CAppSettings* GetAppSettings() { return gAppSettings.load(); }

void GetSshFolderPath(const CAppSettings& settings, IKwWideString& out) {
  settings.GetFolderPath(out, kSshFolderKind);
  // The closing separator lets callers append a file name directly. An empty path stays empty, so
  // it cannot turn into the root.
  if (!out.IsEmpty()) out.AppendBackslash();
}

// Uses the process-wide settings. It returns false with an empty path when none are set or they
// have no home.
bool GetSshFolderPath(IKwWideString& out) {
  CAppSettings* settings = GetAppSettings();
  if (!settings) {
    out.Assign(nullptr, 0);
    return false;
  }
  GetSshFolderPath(*settings, out);
  return !out.IsEmpty();
}

}  // namespace qvn
