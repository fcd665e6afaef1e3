#pragma once
// CAppSettings: the program's settings record. This file holds its
// home-folder part: the home path, the fixed sub-folders below it, and how
// the home folder is settled at start-up.
//
// Under the home folder the program keeps its folder "Quorvane" with the
// settings files, and in it "session.profiles" (profiles), "ssh"
// (known-hosts files) and "ssh/keys" (key files). Asking for a folder's
// path creates the folder.

#include <cstdint>

#include "foundation/wide_string.h"
#include "platform/user_folders.h"

namespace qvn {

struct IKwFolderRow {
  int32_t kind;
  const char16_t* name;
};

// Folder kinds for GetFolderPath. Any kind without a row of its own
// (1, 2, 14, ...) is the program's folder below the home folder.
inline constexpr int32_t kHomeFolderKind = 0;
inline constexpr int32_t kAppFolderKind = 1;
inline constexpr int32_t kProfilesFolderKind = 3;
inline constexpr int32_t kSshFolderKind = 4;
inline constexpr int32_t kKeysFolderKind = 5;
inline constexpr int32_t kFolderTableEnd = 14;

// {3, "session.profiles"}, {4, "ssh"}, {5, "ssh/keys"}, {14, end}.
extern const IKwFolderRow kAppSubFolders[4];
extern const char16_t kAppFolderName[];  // "Quorvane"

struct CAppSettings {
  const IKwFolderRow* subFolders = kAppSubFolders;
  const char16_t* folderName = kAppFolderName;
  // Without a trailing "/" in normal use.
  IKwWideString homePath;
  // Where the registry store and the default home folder are found: the
  // process's own folders unless the owner sets others.
  UserFolders userFolders = UserFolders::FromEnvironment();

  // out becomes the folder of that kind (home; home + "/Quorvane"; and the
  // sub-folder of the kind's row), without a trailing "/"; the folder chain
  // is created. Empty, and nothing created, while there is no home path.
  void GetFolderPath(IKwWideString& out, int32_t kind) const;

  // Cuts a last component "Quorvane" (any case) from the path.
  void StripAppFolderName(IKwWideString& path) const;

  // Makes path the home folder when it names an existing folder (a last
  // component "Quorvane" is cut, a relative path is made absolute); 1. For
  // anything else (empty, missing, or a file) the default home folder
  // applies; 0. The folder is created in both cases.
  int SetHomeFolder(const char16_t* path);

  // Splits a profile argument that lies in the profiles folder of some
  // home folder: ".../H/Quorvane/session.profiles/team/a.qvn" gives home
  // "H" and profile "team/a.qvn" (the marker found exactly first, else
  // without regard to case; its last occurrence counts). An existing folder
  // is a home of its own (profile empty). 1 on success; 0 for an empty
  // argument, a path whose folder does not exist, or one without marker.
  int SplitProfileArgument(const char16_t* argument, IKwWideString& home, IKwWideString& profile) const;

  // Settles the home folder at start-up. A command-line argument that names
  // a home folder, or a profile inside one's profiles folder, makes that
  // the home and stores it in the registry, and gives the profile relative
  // to the profiles folder without ".qvn". Otherwise the argument (if any)
  // is handed on as the profile text as it stands, and the home comes from
  // the registry, else the documents folder, else the program's folder.
  void InitFromCommandLine(const char16_t* commandLine, IKwWideString& profile);
};

// The settings that the engine reaches as the application's: the
// application registers its record at start-up (an empty pointer
// unregisters it).
void SetAppSettings(CAppSettings* settings);
CAppSettings* GetAppSettings();

// The folder of the known-hosts files, with a trailing "/" (the key files
// are in "keys/" below it). False, out empty, when no settings are
// registered.
bool GetSshFolderPath(IKwWideString& out);
void GetSshFolderPath(const CAppSettings& settings, IKwWideString& out);

}  // namespace qvn
