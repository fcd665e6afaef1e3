/*
 * Checks how the user's folders are derived from the environment and how one XDG folder is read
 * from user-dirs.dirs. The first test sets HOME and XDG_CONFIG_HOME through scoped guards, then
 * builds UserFolders inside the same block, because the old values return when the block ends. The
 * second fills the fields by hand, so its results do not depend on the machine's environment.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/user_folders.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::TempDir;

namespace {
// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  // A null value removes the variable for the scope. Only the name's pointer is kept, so the name
  // must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied, because a later setenv may overwrite the text that getenv points to.
    if (old) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};
}  // namespace

TEST(UserFolders, FromEnvironment) {
  {
    ScopedEnv home("HOME", "/home/someone/");
    ScopedEnv config("XDG_CONFIG_HOME", "/elsewhere/cfg");
    UserFolders f = UserFolders::FromEnvironment();
    EXPECT_EQ(f.home, "/home/someone");
    EXPECT_EQ(f.configHome, "/elsewhere/cfg");
  }
  {
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config("XDG_CONFIG_HOME", "relative/cfg");  // not absolute: ignored
    EXPECT_EQ(UserFolders::FromEnvironment().configHome, "/home/someone/.config");
  }
  {
    ScopedEnv home("HOME", nullptr);  // the account's home folder
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    UserFolders f = UserFolders::FromEnvironment();
    EXPECT_FALSE(f.home.empty());
    // A home of "/" must give "/.config", not "//.config".
    EXPECT_EQ(f.configHome, (f.home == "/" ? "" : f.home) + "/.config");
  }
  // The folder of this test program.
  std::string self(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
  ASSERT_GT(n, 0);
  // readlink adds no terminator and returns the byte count, so the buffer is cut to it.
  self.resize(static_cast<size_t>(n));
  EXPECT_EQ(UserFolders::FromEnvironment().programFolder, self.substr(0, self.find_last_of('/')));
}

TEST(UserFolders, XdgUserDirs) {
  TempDir dir;
  UserFolders f;
  f.home = "/home/me";
  f.configHome = dir.path();
  EXPECT_EQ(f.XdgUserDir("XDG_DOCUMENTS_DIR"), "");  // no file
  struct Case {
    const char* line;
    const char* folder;
  };
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", "/home/me/Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/data/docs/\"", "/data/docs"},
      {"  XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/me"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/me/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"", ""},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", ""},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/commented\"", ""},
  };
  for (const Case& c : cases) {
    // The tested line sits between two other entries, so the lookup has to pick by name.
    dir.write("user-dirs.dirs", std::string("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") +
                                    c.line + "\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(f.XdgUserDir("XDG_DOCUMENTS_DIR"), c.folder) << c.line;
  }
  EXPECT_EQ(f.XdgUserDir("XDG_MUSIC_DIR"), "/home/me/Music");
}
