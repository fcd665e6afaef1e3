/*
 * Works out the user's home, configuration and program folders from the environment, the account
 * database and /proc. FromEnvironment settles home first, since the default for configHome is
 * built on it; XdgUserDir later reads both. A folder that cannot be found is left as an empty
 * string, and the paths carry no trailing slash except the root itself.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace qvn {
namespace {

std::string AccountHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fixed fallback size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return std::string();
}

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    // readlink cuts a long path without an error, so a completely filled buffer may hold only part
    // of it; double it and read again.
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      size_t slash = path.find_last_of('/');
      if (slash == std::string::npos) return std::string();
      return slash == 0 ? "/" : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

UserFolders UserFolders::FromEnvironment() {
  UserFolders f;
  const char* home = std::getenv("HOME");
  f.home = WithoutTrailingSlashes(home && *home ? home : AccountHome());
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The XDG rules ignore a relative value.
  if (config && config[0] == '/') {
    f.configHome = WithoutTrailingSlashes(config);
  } else if (!f.home.empty()) {
    f.configHome = (f.home == "/" ? "" : f.home) + "/.config";
  }
  f.programFolder = ExecutableFolder();
  return f;
}

std::string UserFolders::XdgUserDir(const char* entry) const {
  if (configHome.empty() || !entry) return std::string();
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  const std::string key = std::string(entry) + "=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    // The key includes "=", so an entry name that is only the start of a longer one does not
    // match. The first matching line decides the result.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    // The value is one double-quoted shell word; "\" escapes the next byte.
    size_t p = start + key.size();
    if (p >= line.size() || line[p] != '"') return std::string();
    std::string value;
    bool closed = false;
    for (++p; p < line.size(); ++p) {
      if (line[p] == '\\' && p + 1 < line.size()) {
        value += line[++p];
      } else if (line[p] == '"') {
        closed = true;
        break;
      } else {
        value += line[p];
      }
    }
    if (!closed) return std::string();
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) return std::string();
      // With home "/", "$HOME/Music" becomes "/Music" rather than "//Music", while "$HOME" alone
      // gives "/".
      value = (home == "/" && value.size() > 5 ? "" : home) + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      return std::string();  // only absolute or $HOME-relative folders are valid
    }
    return WithoutTrailingSlashes(value);
  }
  return std::string();
}

}  // namespace qvn
