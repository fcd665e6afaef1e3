// The program's start-up from its argument, and taking a new home folder
// from the Options dialog, in homes of a user of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/model/app_context.h"
#include "app/model/app_startup.h"
#include "foundation/home_folder_setting.h"
#include "platform/file_system.h"
#include "platform/registry_store.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::TempDir;

namespace {

namespace fs = std::filesystem;

std::string U8(const IKwWideString& s) { return NativePath(s.GetString()); }
std::u16string W(const std::string& s) { return WidePath(s); }

// Home, config and program folders below a temporary folder.
struct TestUser {
  TempDir dir;
  UserFolders folders;
  // configHome is named but not created, so a test user starts without stored settings. Documents
  // does exist, because the start-up cases without a home in the argument or in the settings
  // expect to end up there.
  TestUser() {
    folders.home = dir.file("home");
    folders.configHome = dir.file("home/.config");
    folders.programFolder = dir.file("program");
    fs::create_directories(folders.home + "/Documents");
    fs::create_directories(folders.programFolder);
  }
  std::string Stored() const {
    std::u16string text;
    if (!RegistryStore::ForUser(folders).ReadString(kAppRegistryKey, kHomeFolderValue, text)) return "<none>";
    return NativePath(text.c_str());
  }
  void Store(const std::string& home) const {
    IKwWideString path(W(home).c_str());
    WriteHomeFolderSetting(path, folders);
  }
};

// An options file with the Login Agent switch and a SOCKS 5 proxy on a port.
void WriteOptions(const std::string& home, const char* loginAgent, int proxyPort) {
  // Creates the home itself as well when it is missing, and accepts one that is already there.
  fs::create_directories(home + "/Quorvane");
  std::string xml = "<QuorvaneOptions LoginAgent=\"" + std::string(loginAgent) +
                    "\"><ProxyServer Type=\"4\" Address=\"proxy1\" Port=\"" + std::to_string(proxyPort) +
                    "\"/></QuorvaneOptions>";
  // Opening with "wb" empties an existing file, so a second call for the same home replaces its
  // options. The proxy record test relies on this to move the port from 1080 to 3128.
  FILE* f = std::fopen((home + "/Quorvane/options.inx").c_str(), "wb");
  // A fatal assertion in a helper returns from the helper alone; the calling test runs on and
  // fails again at its own checks.
  ASSERT_NE(f, nullptr);
  std::fwrite(xml.data(), 1, xml.size(), f);
  std::fclose(f);
}

}  // namespace

TEST(SchemePrefix, CutThroughTheFirstSeparatorAndTheBlanksAfterIt) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"qvn://  Office\\Gateway1", u"Office\\Gateway1"},
      {u"abc://", u""},
      {u"a://b://c", u"b://c"},
      {u"qvn:// \tx", u"\tx"},  // only U+0020 blanks go
      {u"Office/Gateway1", u"Office/Gateway1"},
      {u"C:/p/x.qvn", u"C:/p/x.qvn"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    IKwWideString text(c.in);
    StripSchemePrefix(text);
    EXPECT_EQ(std::u16string(text.GetString()), c.out) << NativePath(c.in);
  }
}

TEST(StartupArguments, HomeOptionsAndProfileFromTheArgument) {
  TestUser user;
  const std::string documents = user.folders.home + "/Documents";
  const std::string other = user.dir.file("other");
  fs::create_directories(other + "/Quorvane/session.profiles/team");
  {
    // An empty file is enough here: the case takes a home and a profile name from the path and
    // expects nothing from the contents.
    FILE* f = std::fopen((other + "/Quorvane/session.profiles/team/a.qvn").c_str(), "wb");
    std::fclose(f);
  }
  // Both values differ from what a home without an options file gives (agent on, no proxy), so the
  // last case can pass only if the options came from this home.
  WriteOptions(other, "0", 1080);

  struct Case {
    const char* name;
    std::string argument;
    std::string home;
    std::string profile;
    std::string stored;
    bool loginAgent;
    bool proxy;
  } cases[] = {
      {"none", "", documents, "", "<none>", true, false},
      {"scheme and blanks", "qvn://  Office\\Gateway1", documents, "Office\\Gateway1", "<none>", true, false},
      {"scheme alone", "abc://", documents, "", "<none>", true, false},
      {"full path in another home", other + "/Quorvane/session.profiles/team/a.qvn", other, "team/a", other,
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user.folders.configHome);
    AppContext app;
    app.settings.userFolders = user.folders;
    IKwWideString profile;
    // In the full path case the part before "/Quorvane/session.profiles/" becomes the home, and
    // the rest without ".qvn" becomes the profile "team/a". That home is stored too, while the
    // cases that fall back to Documents store nothing.
    ProcessStartupArguments(app, W(c.argument).c_str(), profile);
    EXPECT_EQ(U8(app.settings.homePath), c.home);
    EXPECT_EQ(U8(profile), c.profile);
    EXPECT_EQ(user.Stored(), c.stored);
    EXPECT_EQ(app.LoginAgentEnabled(), c.loginAgent);
    EXPECT_EQ(app.SessionProxy() != nullptr, c.proxy);
  }
}

TEST(HomeFolderChange, OptionsReloadedAndStoredOnlyForAnotherFolder) {
  TestUser user;
  const std::string first = user.dir.file("first");
  const std::string second = user.dir.file("second");
  const std::string upper = user.dir.file("Data");
  const std::string lower = user.dir.file("data");
  // The folder "gone" is left out on purpose. "first" and "Data" get no options file, so they
  // stand for the defaults.
  for (const std::string& h : {first, second, upper, lower}) fs::create_directories(h);
  WriteOptions(second, "0", 1080);
  WriteOptions(lower, "1", 3128);

  struct Case {
    const char* name;
    std::string from;
    std::string to;
    bool accepted;
    std::string home;
    std::string stored;
    bool loginAgent;
    bool proxy;
  } cases[] = {
      {"another folder", first, second, true, second, second, false, true},
      {"the same folder", first, first, true, first, "<none>", true, false},
      // Two names that differ in case are two folders on this file system.
      {"differs only in case", upper, lower, true, lower, lower, true, true},
      // The folder vanished after the dialog checked it: everything stays.
      {"a folder that is gone", first, user.dir.file("gone"), false, first, "<none>", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(user.folders.configHome);
    AppContext app;
    app.settings.userFolders = user.folders;
    ASSERT_EQ(app.settings.SetHomeFolder(W(c.from).c_str()), 1);
    // Loaded before the change, so that a refused change has options in force which it must leave
    // alone.
    app.LoadOptions(nullptr);
    EXPECT_EQ(ApplyHomeFolderChange(app, W(c.to).c_str(), nullptr), c.accepted);
    EXPECT_EQ(U8(app.settings.homePath), c.home);
    EXPECT_EQ(user.Stored(), c.stored);
    EXPECT_EQ(app.LoginAgentEnabled(), c.loginAgent);
    EXPECT_EQ(app.SessionProxy() != nullptr, c.proxy);
  }
}

TEST(HomeFolderChange, TheNextStartUsesTheSavedFolderAndItsOptions) {
  TestUser user;
  const std::string saved = user.dir.file("saved");
  fs::create_directories(saved);
  WriteOptions(saved, "0", 1080);
  {
    // This first program ends with the block, so the second one can learn of the folder only
    // through the stored setting.
    AppContext app;
    app.settings.userFolders = user.folders;
    IKwWideString profile;
    ProcessStartupArguments(app, u"", profile);
    ASSERT_TRUE(ApplyHomeFolderChange(app, W(saved).c_str(), nullptr));
  }
  AppContext next;
  next.settings.userFolders = user.folders;
  IKwWideString profile;
  ProcessStartupArguments(next, u"", profile);
  EXPECT_EQ(U8(next.settings.homePath), saved);
  EXPECT_FALSE(next.LoginAgentEnabled());
  EXPECT_NE(next.SessionProxy(), nullptr);
}

TEST(HomeFolderChange, ASessionKeepsTheProxyRecordItWasStartedWith) {
  TestUser user;
  const std::string home = user.dir.file("h");
  fs::create_directories(home);
  WriteOptions(home, "1", 1080);
  AppContext app;
  app.settings.userFolders = user.folders;
  ASSERT_EQ(app.settings.SetHomeFolder(W(home).c_str()), 1);
  app.LoadOptions(nullptr);
  // Holds a share of the record, as a running session would. While it is held its memory cannot be
  // reused, which makes the pointer comparison below meaningful.
  std::shared_ptr<const IKwProxySettings> held = app.SessionProxy();
  ASSERT_NE(held, nullptr);
  WriteOptions(home, "1", 3128);
  // The folder is the same, yet the options are read again: the port goes from 1080 to 3128.
  // Naming the current folder skips the storing, not the reload.
  ASSERT_TRUE(ApplyHomeFolderChange(app, W(home).c_str(), nullptr));
  EXPECT_NE(app.SessionProxy(), held);
  EXPECT_EQ(held->port, 1080);
  EXPECT_EQ(app.SessionProxy()->port, 3128);
}
