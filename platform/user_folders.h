#pragma once
// The folders of the current user and of the program, from which the
// per-user registry store and the default home folder are found. Code
// that settles the home folder takes them as a value, so tests (and tools)
// can point it at folders of their own instead of the process's.

#include <string>

namespace qvn {

struct UserFolders {
  // The user's home folder: $HOME, else the account's home folder.
  std::string home;
  // $XDG_CONFIG_HOME when it is an absolute path, else home + "/.config".
  std::string configHome;
  // The folder of the running program (of /proc/self/exe).
  std::string programFolder;

  // The folders of this process and user.
  static UserFolders FromEnvironment();

  // The folder an XDG user-dirs entry names ("XDG_DOCUMENTS_DIR" and the
  // like) in configHome + "/user-dirs.dirs"; empty when the file or the
  // entry is missing or malformed. "$HOME" at its start stands for home.
  std::string XdgUserDir(const char* entry) const;
};

}  // namespace qvn
