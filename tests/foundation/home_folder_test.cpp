/*
 * Checks how the program settles on its home folder and on the profile to open at start. The
 * sources are a command line argument, a stored registry value, and a default taken from the
 * user's documents folder, home or program folder. The earlier tests take the steps one at a time:
 * default folder, stored value, folder paths, argument resolving and splitting. The StartUp tests
 * then run them together through InitFromCommandLine. Each test that touches files works in a
 * temporary user, and a second settings object made from the same user plays the part of a later
 * start, sharing only what was stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/app_settings.h"
#include "foundation/home_folder_setting.h"
#include "foundation/profile_argument.h"
#include "platform/file_system.h"
#include "platform/registry_store.h"
#include "platform/win_error.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::TempDir;

namespace {

namespace fs = std::filesystem;

std::string U8(const IKwWideString& s) { return NativePath(s.GetString()); }
std::u16string W(const std::string& s) { return WidePath(s); }

// A user of its own: home, config folder and program folder below a
// temporary folder, so no test touches the machine's real home.
struct TestUser {
  // Declared first, so it is destroyed last, after the members that hold paths below it.
  TempDir dir;
  UserFolders folders;
  TestUser() {
    folders.home = dir.file("home");
    // Only named here, not created: a test that puts a file straight into the config folder has to
    // create the folder first.
    folders.configHome = dir.file("home/.config");
    folders.programFolder = dir.file("program");
    fs::create_directories(folders.home);
    fs::create_directories(folders.programFolder);
  }
  // Each call gives fresh settings with no home path set yet, as at a program start. Only the
  // folders tie them to this user, so whatever carries over between two of them went through the
  // store.
  CAppSettings Settings() const {
    CAppSettings s;
    s.userFolders = folders;
    return s;
  }
  RegistryStore Store() const { return RegistryStore::ForUser(folders); }
  std::string Stored() const {
    std::u16string text;
    if (!Store().ReadString(kAppRegistryKey, kHomeFolderValue, text)) return "<none>";
    return NativePath(text.c_str());
  }
  // Takes bytes and not text, so that tests can store values a normal write would not produce,
  // such as odd sizes or a missing terminator. It returns void because ASSERT_EQ can only be used
  // in a function that does.
  void StoreRaw(const std::vector<uint8_t>& bytes) const {
    RegistryStore store = Store();
    ASSERT_EQ(store.SetValue(kAppRegistryKey, kHomeFolderValue, REG_SZ, bytes.data(),
                             static_cast<uint32_t>(bytes.size())),
              ERROR_SUCCESS);
  }
};

std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool terminator) {
  std::vector<uint8_t> bytes;
  for (char16_t u : text) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  if (terminator) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

// Changes the working folder for the scope.
class ScopedCwd {
 public:
  // The old folder is taken in the initializer, before the body changes it. Declare this after the
  // TestUser whose folder it enters: it is then destroyed first, and the process has left the
  // temporary folder before that is removed.
  explicit ScopedCwd(const std::string& path) : old_(fs::current_path()) { fs::current_path(path); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

}  // namespace

TEST(DefaultHomeFolder, DocumentsThenHomeThenProgram) {
  {
    TestUser u;  // user-dirs names a documents folder that is not there yet: it is created
    // An ofstream creates no folders, so the config folder must exist before the file can be
    // written.
    fs::create_directories(u.folders.configHome);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the lookup reads it.
    std::ofstream(u.folders.configHome + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    IKwWideString out;
    GetDefaultHomeFolder(out, u.folders);
    EXPECT_EQ(U8(out), u.folders.home + "/Dokumente");
    EXPECT_TRUE(fs::is_directory(u.folders.home + "/Dokumente"));
  }
  {
    TestUser u;
    fs::create_directories(u.folders.home + "/Documents");
    IKwWideString out;
    GetDefaultHomeFolder(out, u.folders);
    EXPECT_EQ(U8(out), u.folders.home + "/Documents");
  }
  {
    TestUser u;  // no Documents: the home itself, and nothing is created
    IKwWideString out;
    GetDefaultHomeFolder(out, u.folders);
    EXPECT_EQ(U8(out), u.folders.home);
    EXPECT_FALSE(fs::exists(u.folders.home + "/Documents"));
  }
  {
    TestUser u;  // no home at all
    // The home is the last choice before the program folder, so pointing it at a missing folder
    // forces that final step.
    u.folders.home = u.dir.file("gone");
    IKwWideString out;
    GetDefaultHomeFolder(out, u.folders);
    EXPECT_EQ(U8(out), u.folders.programFolder);
  }
}

TEST(HomeFolderSetting, ReadsSafelyWhateverIsStored) {
  // The longest text accepted: "/" and 258 times "x", 259 units, which with a terminator make 260.
  std::u16string long259(259, u'x');
  long259[0] = u'/';
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string expected;  // "<default>": the default home folder
  };
  // The byte count alone cannot decide the limit: 259 units with a terminator and 260 units
  // without one both take 520 bytes, yet only the first is accepted. With 5 bytes the odd last one
  // is dropped, which leaves the two units "/a". The row with a zero inside passes the length 5
  // explicitly, since the string would otherwise end at that zero.
  const std::vector<Case> cases = {
      {"text", Utf16Bytes(u"/srv/qvn", true), "/srv/qvn"},
      {"no terminator", Utf16Bytes(u"/srv/qvn", false), "/srv/qvn"},
      {"0 bytes", {}, "<default>"},
      {"1 byte", {'/'}, "<default>"},
      {"only a terminator", {0, 0}, "<default>"},
      {"odd byte count", {'/', 0, 'a', 0, 'b'}, "/a"},
      {"zero inside", Utf16Bytes(std::u16string(u"/a\0/b", 5), true), "/a"},
      {"259 units", Utf16Bytes(long259, true), NativePath(long259.c_str())},
      {"260 units", Utf16Bytes(long259 + u"y", true), "<default>"},
      {"260 units unterminated", Utf16Bytes(long259 + u"y", false), "<default>"},
  };
  for (const Case& c : cases) {
    TestUser u;
    u.StoreRaw(c.bytes);
    // Starts with old text, so a fallback that left the output alone would show up as "stale".
    IKwWideString out(u"stale");
    ReadHomeFolderSetting(out, u.folders);
    // The default is the plain home here, because this user has neither a Documents folder nor a
    // user-dirs file.
    EXPECT_EQ(U8(out), c.expected == "<default>" ? u.folders.home : c.expected) << c.what;
  }
  TestUser none;  // no value at all
  IKwWideString out;
  ReadHomeFolderSetting(out, none.folders);
  EXPECT_EQ(U8(out), none.folders.home);
}

TEST(HomeFolderSetting, WriteStoresWithTerminatorAndEmptyDeletes) {
  TestUser u;
  IKwWideString path(u"/srv/h\u00f6me");
  EXPECT_EQ(WriteHomeFolderSetting(path, u.folders), ERROR_SUCCESS);
  uint32_t size = 0;
  uint32_t type = 0;
  // A null data pointer asks for type and size only.
  EXPECT_EQ(u.Store().QueryValue(kAppRegistryKey, kHomeFolderValue, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // The size is in bytes and includes the terminator: the path has 9 units, so 2 * (9 + 1) = 20.
  EXPECT_EQ(size, 2u * (path.length + 1));
  EXPECT_EQ(u.Stored(), "/srv/h\xc3\xb6me");
  IKwWideString empty;
  // An empty path removes the value instead of storing an empty text, so the next read falls back
  // to the default.
  EXPECT_EQ(WriteHomeFolderSetting(empty, u.folders), ERROR_SUCCESS);
  EXPECT_EQ(u.Stored(), "<none>");
  // A store that cannot be written changes nothing and says so.
  UserFolders blocked = u.folders;
  // The config folder's path is taken by a regular file, so no store can be created below it.
  blocked.configHome = u.dir.file("blocker");
  std::ofstream(blocked.configHome) << "file";
  EXPECT_NE(WriteHomeFolderSetting(path, blocked), ERROR_SUCCESS);
}

TEST(AppSettings, FolderPathsAreBuiltAndCreated) {
  TestUser u;
  CAppSettings s = u.Settings();
  IKwWideString out(u"stale");
  // An empty home must empty the output too. Otherwise the folder would be built relative to
  // nothing, or the caller would go on with the old text.
  s.GetFolderPath(out, kAppFolderKind);
  EXPECT_EQ(out.length, 0);  // no home yet: nothing, and nothing created
  s.homePath.Append(W(u.folders.home).c_str());
  const std::string q = u.folders.home + "/Quorvane";
  struct Case {
    int32_t kind;
    std::string path;
  };
  // Kind 0 is the home itself and the others lie below "Quorvane". A kind without a folder of its
  // own, such as 99, gets the program's folder and no error.
  for (const Case& c : {Case{0, u.folders.home}, Case{1, q}, Case{2, q}, Case{14, q}, Case{3, q + "/session.profiles"},
                        Case{4, q + "/ssh"}, Case{5, q + "/ssh/keys"}, Case{99, q}}) {
    s.GetFolderPath(out, c.kind);
    EXPECT_EQ(U8(out), c.path) << c.kind;
    // Asking for a path also creates the folder, so callers can write into it at once.
    EXPECT_TRUE(fs::is_directory(c.path)) << c.kind;
  }
  // A home with a trailing "/" gives the same paths.
  s.homePath.AppendChar(u'/');
  s.GetFolderPath(out, kKeysFolderKind);
  EXPECT_EQ(U8(out), q + "/ssh/keys");

  IKwWideString ssh;
  GetSshFolderPath(s, ssh);
  // This path ends in a separator, unlike the one GetFolderPath gives for the same folder, so a
  // file name can be appended directly.
  EXPECT_EQ(U8(ssh), q + "/ssh/");
  // The overload without a settings argument reads the shared settings pointer. With none set it
  // reports failure.
  SetAppSettings(nullptr);
  EXPECT_FALSE(GetSshFolderPath(ssh));
  SetAppSettings(&s);
  EXPECT_TRUE(GetSshFolderPath(ssh));
  EXPECT_EQ(U8(ssh), q + "/ssh/");
  // The pointer refers to a local of this test, so it is cleared before that local goes away and
  // before another test can use it.
  SetAppSettings(nullptr);
}

TEST(AppSettings, StripAppFolderName) {
  CAppSettings s;
  // Only a whole last component counts, in any letter case: "Quorvane2" and a "Quorvane" further
  // up stay. "/Quorvane" keeps its root slash, and a bare "Quorvane" stays whole because no
  // separator precedes it. The comparison is on text alone, so none of these folders has to exist.
  for (auto [in, out] : {std::pair{"/a/b/Quorvane", "/a/b"}, std::pair{"/a/b/quorvane", "/a/b"},
                         std::pair{"/a/QUORVANE", "/a"}, std::pair{"/Quorvane", "/"},
                         std::pair{"/a/Quorvane2", "/a/Quorvane2"}, std::pair{"/a/Quorvane/x", "/a/Quorvane/x"},
                         std::pair{"Quorvane", "Quorvane"}, std::pair{"", ""}}) {
    IKwWideString p(W(in).c_str());
    s.StripAppFolderName(p);
    EXPECT_EQ(U8(p), out) << in;
  }
}

TEST(AppSettings, SetHomeFolderTakesOnlyExistingFolders) {
  TestUser u;
  // Creates both "chosen" and the program's folder in it. Choosing the inner one must give
  // "chosen", or later paths would contain "Quorvane" twice.
  fs::create_directories(u.dir.file("chosen/Quorvane"));
  std::ofstream(u.dir.file("a-file")) << "x";
  struct Case {
    std::string path;
    int result;
    std::string home;
  };
  const Case cases[] = {
      {u.dir.file("chosen"), 1, u.dir.file("chosen")},
      {u.dir.file("chosen/"), 1, u.dir.file("chosen")},
      {u.dir.file("chosen/Quorvane"), 1, u.dir.file("chosen")},
      {u.dir.file("a-file"), 0, u.folders.home},   // a file is no home folder
      {u.dir.file("missing"), 0, u.folders.home},
      {"", 0, u.folders.home},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so an accepted folder cannot pass for the result of the next
    // row.
    CAppSettings s = u.Settings();
    EXPECT_EQ(s.SetHomeFolder(W(c.path).c_str()), c.result) << c.path;
    // After a refusal the home path is not left empty: it holds the default home folder. Result 0
    // means "not this folder", not "no home".
    EXPECT_EQ(U8(s.homePath), c.home) << c.path;
  }
  // The refused path must not have been replaced by a folder on the way.
  EXPECT_TRUE(fs::is_regular_file(u.dir.file("a-file")));
  // A relative folder becomes absolute, so that it means the same folder later.
  ScopedCwd cwd(u.dir.path());
  CAppSettings s = u.Settings();
  EXPECT_EQ(s.SetHomeFolder(u"chosen"), 1);
  // Compared with current_path and not with the temporary folder's own text, because the system
  // may report the working folder with symbolic links resolved.
  EXPECT_EQ(U8(s.homePath), fs::current_path().string() + "/chosen");
  // The dot itself must not stay in the path: the result is the working folder, without a "/." at
  // its end.
  EXPECT_EQ(s.SetHomeFolder(u"."), 1);
  EXPECT_EQ(U8(s.homePath), fs::current_path().string());
}

// The result tells whether a file was found, but the output is filled in both cases, so a caller
// can still use the cleaned text. Only an empty or null command line leaves it alone.
TEST(ProfileArgument, Resolve) {
  TestUser u;
  std::ofstream(u.dir.file("a.qvn")) << "";
  std::ofstream(u.dir.file("b")) << "";
  std::ofstream(u.dir.file("with blank.qvn")) << "";
  struct Case {
    std::string commandLine;
    int result;
    std::string argument;
  };
  // The name is tried as written first and with ".qvn" second: "b" exists and stays "b", while "a"
  // does not and becomes "a.qvn". A leading quote ends the argument at the next quote, so "
  // ignored" is dropped. Without quotes the rest of the line belongs to the name.
  const Case cases[] = {
      {u.dir.file("b"), 1, u.dir.file("b")},
      {u.dir.file("a"), 1, u.dir.file("a.qvn")},
      {"  " + u.dir.file("a.qvn"), 1, u.dir.file("a.qvn")},
      {"\"" + u.dir.file("with blank") + "\" ignored", 1, u.dir.file("with blank.qvn")},
      {u.dir.file("with blank"), 1, u.dir.file("with blank.qvn")},  // unquoted: blanks belong to it
      {"\"" + u.dir.file("b"), 1, u.dir.file("b")},                // no closing quote: to the end
      {u.dir.path(), 0, u.dir.path()},                             // a folder comes back as it is
      {u.dir.file("nothing here"), 0, u.dir.file("nothing here")},
  };
  for (const Case& c : cases) {
    IKwWideString out(u"stale");
    EXPECT_EQ(ResolveProfileArgument(W(c.commandLine).c_str(), out), c.result) << c.commandLine;
    EXPECT_EQ(U8(out), c.argument) << c.commandLine;
  }
  IKwWideString untouched(u"keep");
  EXPECT_EQ(ResolveProfileArgument(u"", untouched), 0);
  EXPECT_EQ(ResolveProfileArgument(nullptr, untouched), 0);
  EXPECT_EQ(U8(untouched), "keep");
}

TEST(AppSettings, SplitProfileArgument) {
  TestUser u;
  // Created below along with the profiles folder, so it can also serve as the row in which the
  // argument is a plain folder.
  const std::string h = u.dir.file("H");
  const std::string profiles = h + "/Quorvane/session.profiles";
  fs::create_directories(profiles + "/team");
  std::ofstream(profiles + "/team/a.qvn") << "";
  // The names differ in letter case from the ones the program builds, yet must still be taken as
  // the marker.
  fs::create_directories(u.dir.file("lower/quorvane/Session.Profiles"));
  std::ofstream(u.dir.file("lower/quorvane/Session.Profiles/p.qvn")) << "";
  // The marker "Quorvane/session.profiles" appears twice in this path. The split has to use the
  // last one, which makes the home ".../Y" and the profile "t.qvn".
  fs::create_directories(u.dir.file("X/Quorvane/session.profiles/Y/Quorvane/session.profiles"));
  std::ofstream(u.dir.file("X/Quorvane/session.profiles/Y/Quorvane/session.profiles/t.qvn")) << "";
  std::ofstream(u.dir.file("loose.qvn")) << "";
  struct Case {
    std::string argument;
    int result;
    std::string home;  // "<unchanged>" when not set
    std::string profile;
  };
  // The file itself may be missing, but its folder may not: "team/new.qvn" is accepted and
  // "nofolder/new.qvn" refused. An existing folder without the marker is taken as a home with no
  // profile.
  const Case cases[] = {
      {profiles + "/team/a.qvn", 1, h, "team/a.qvn"},
      {profiles + "/team/new.qvn", 1, h, "team/new.qvn"},  // not there yet, its folder is
      {profiles + "/nofolder/new.qvn", 0, "<unchanged>", ""},
      {u.dir.file("lower/quorvane/Session.Profiles/p.qvn"), 1, u.dir.file("lower"), "p.qvn"},
      {u.dir.file("X/Quorvane/session.profiles/Y/Quorvane/session.profiles/t.qvn"), 1,
       u.dir.file("X/Quorvane/session.profiles/Y"), "t.qvn"},
      {h, 1, h, ""},
      {u.dir.file("loose.qvn"), 0, "<unchanged>", ""},
      {"", 0, "<unchanged>", ""},
  };
  for (const Case& c : cases) {
    CAppSettings s = u.Settings();
    // The two outputs behave differently on failure: home keeps what it held, while profile is
    // emptied. The two starting texts make both visible.
    IKwWideString home(u"<unchanged>");
    IKwWideString profile(u"stale");
    EXPECT_EQ(s.SplitProfileArgument(W(c.argument).c_str(), home, profile), c.result) << c.argument;
    EXPECT_EQ(U8(home), c.home) << c.argument;
    EXPECT_EQ(U8(profile), c.profile) << c.argument;
  }
}

TEST(StartUp, NoArgumentAndNoSettingGivesTheDocumentsFolder) {
  TestUser u;
  fs::create_directories(u.folders.home + "/Documents");
  CAppSettings s = u.Settings();
  IKwWideString profile(u"stale");
  // A null command line is a start without an argument, and the profile output must come back
  // empty rather than keep its old text.
  s.InitFromCommandLine(nullptr, profile);
  EXPECT_EQ(profile.length, 0);
  EXPECT_EQ(U8(s.homePath), u.folders.home + "/Documents");
  IKwWideString profiles;
  s.GetFolderPath(profiles, kProfilesFolderKind);
  // The folder exists because GetFolderPath created it, together with "Quorvane" above it.
  EXPECT_TRUE(fs::is_directory(u.folders.home + "/Documents/Quorvane/session.profiles"));
  EXPECT_EQ(u.Stored(), "<none>");  // the registry is not written
}

TEST(StartUp, StoredSettingEndingInTheProgramFolderName) {
  TestUser u;
  fs::create_directories(u.dir.file("stored/QUORVANE"));
  // The stored path names the program's own folder, in capitals. It is cut back to its parent just
  // as a path chosen by the user would be.
  u.StoreRaw(Utf16Bytes(W(u.dir.file("stored/QUORVANE")), true));
  CAppSettings s = u.Settings();
  IKwWideString profile;
  s.InitFromCommandLine(u"", profile);
  EXPECT_EQ(U8(s.homePath), u.dir.file("stored"));
}

TEST(StartUp, FolderArgumentBecomesTheStoredHome) {
  TestUser u;
  fs::create_directories(u.dir.file("chosen"));
  CAppSettings s = u.Settings();
  IKwWideString profile;
  // A folder argument sets the home for this run and is also written to the store, while the
  // profile stays empty.
  s.InitFromCommandLine(W(u.dir.file("chosen")).c_str(), profile);
  EXPECT_EQ(U8(s.homePath), u.dir.file("chosen"));
  EXPECT_EQ(profile.length, 0);
  EXPECT_EQ(u.Stored(), u.dir.file("chosen"));
  // The next start without an argument keeps it.
  CAppSettings next = u.Settings();
  // These settings share only the registry with the first ones, so the folder can only have come
  // from there.
  next.InitFromCommandLine(nullptr, profile);
  EXPECT_EQ(U8(next.homePath), u.dir.file("chosen"));
}

TEST(StartUp, ProfileInAnotherHomesProfilesFolder) {
  TestUser u;
  const std::string h = u.dir.file("other home");
  fs::create_directories(h + "/quorvane/SESSION.PROFILES/team");
  std::ofstream(h + "/quorvane/SESSION.PROFILES/team/a.qvn") << "";
  CAppSettings s = u.Settings();
  IKwWideString profile;
  // Quoted, without its extension: resolved, split at the marker (any case).
  std::string line = "\"" + h + "/quorvane/SESSION.PROFILES/team/a\" extra";
  s.InitFromCommandLine(W(line).c_str(), profile);
  EXPECT_EQ(U8(s.homePath), h);
  // The extension is cut off again: the argument resolves to ".../team/a.qvn", the split gives
  // "team/a.qvn", and the start hands on "team/a". SplitProfileArgument itself keeps the
  // extension.
  EXPECT_EQ(U8(profile), "team/a");
  // A home found through a profile's path is stored as well, just as a folder argument is.
  EXPECT_EQ(u.Stored(), h);
}

TEST(StartUp, ProfileOutsideAnyHomeIsHandedOnAsItStands) {
  TestUser u;
  std::ofstream(u.dir.file("a.qvn")) << "";
  fs::create_directories(u.dir.file("stored"));
  u.StoreRaw(Utf16Bytes(W(u.dir.file("stored")), true));
  ScopedCwd cwd(u.dir.path());
  CAppSettings s = u.Settings();
  IKwWideString profile;
  s.InitFromCommandLine(u"a", profile);  // no file "a", but "a.qvn" in the working folder
  // Outside a profiles folder the resolved text stays as it is, with its extension, since it names
  // a file and not an entry below the home.
  EXPECT_EQ(U8(profile), "a.qvn");
  EXPECT_EQ(U8(s.homePath), u.dir.file("stored"));  // from the registry
  EXPECT_EQ(u.Stored(), u.dir.file("stored"));     // and not rewritten
  // An argument naming nothing at all is handed on too.
  CAppSettings t = u.Settings();
  // Only the leading blanks are dropped. The blanks inside belong to the unquoted argument.
  t.InitFromCommandLine(u"  no such profile", profile);
  EXPECT_EQ(U8(profile), "no such profile");
  EXPECT_EQ(U8(t.homePath), u.dir.file("stored"));
}

TEST(StartUp, OverlongStoredSettingIsIgnored) {
  TestUser u;
  // The 300 units after the folder already exceed the 259 accepted, however short the temporary
  // path is.
  std::u16string longPath = W(u.dir.path()) + u"/" + std::u16string(300, u'x');
  u.StoreRaw(Utf16Bytes(longPath, true));
  CAppSettings s = u.Settings();
  IKwWideString profile;
  s.InitFromCommandLine(nullptr, profile);
  // The value is dropped as a whole. A path cut to fit could name a different folder.
  EXPECT_EQ(U8(s.homePath), u.folders.home);
}
