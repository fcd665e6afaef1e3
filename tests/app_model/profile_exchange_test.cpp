// The profile editor's exchange with the profile file: what the grid shows
// for a file, what it writes back, and above all that a profile loaded and
// saved unchanged is read by the session reader exactly as before.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/port_map_list.h"
#include "app/model/profile_file.h"
#include "app/model/profile_grid.h"
#include "foundation/xml_file.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "ssh/algorithms/ssh2_algorithm_prefs.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/settings/session_profile_reader.h"
#include "support/normal_user.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(QVN_SOURCE_DIR) + "/tests/app_model/profiles/" + name);
}

std::string Narrow(const std::u16string& s) {
  IKwByteString b;
  b.AssignWide(s.c_str(), int32_t(s.size()), CP_UTF8);
  return b.GetString();
}

// What the session makes of a profile file.
struct Reading {
  bool ok = false;
  std::string host, user, password;
  int32_t port = 0;
  uint32_t bind = 0;
  uint8_t flags = 0;
  std::vector<std::string> mappings;  // "local>host:port", "local>dynamic"
  std::vector<uint8_t> prefs;
  std::string publicKeyFile, hostBasedKeyFile;
  int32_t keepAlive = 0;  // 0 or less is off

  bool operator==(const Reading&) const = default;
};

Reading ReadAsSession(const std::string& path) {
  Reading r;
  IKwGatewaySession session;
  uint32_t bind = 0;
  r.ok = ReadSessionProfile(IKwProfileDisplay{&bind, nullptr}, session, WidePath(path).c_str());
  if (!r.ok) return r;
  IKwConnectionParams& p = session.settings.connectionParams;
  r.host = p.host.GetString();
  r.user = p.user.GetString();
  r.password = p.password.GetString();
  r.port = p.port;
  r.bind = bind;
  r.flags = session.localMappings.flags;
  for (IKwPortMapping* m = session.localMappings.first; m; m = m->next) {
    r.mappings.push_back(std::to_string(m->localPort) + ">" +
                         (m->destinationHost ? std::string(m->destinationHost) + ":" + std::to_string(m->destinationPort)
                                             : std::string("dynamic")));
  }
  // The editor keeps its list sorted by local port and writes it in that
  // order; mappings of one port keep their order, which decides which binds.
  std::stable_sort(r.mappings.begin(), r.mappings.end(), [](const std::string& x, const std::string& y) {
    return std::stoi(x) < std::stoi(y);
  });
  const IKwSsh2AlgorithmPrefs& a = session.settings.ssh2Prefs;
  r.prefs.insert(r.prefs.end(), std::begin(a.userAuth), std::end(a.userAuth));
  r.prefs.insert(r.prefs.end(), std::begin(a.keyExchange), std::end(a.keyExchange));
  r.prefs.insert(r.prefs.end(), std::begin(a.hostKey), std::end(a.hostKey));
  r.prefs.insert(r.prefs.end(), std::begin(a.cipher), std::end(a.cipher));
  r.prefs.insert(r.prefs.end(), std::begin(a.mac), std::end(a.mac));
  r.prefs.insert(r.prefs.end(), std::begin(a.compression), std::end(a.compression));
  r.publicKeyFile = Narrow(a.publicKeyFile.GetString());
  r.hostBasedKeyFile = Narrow(a.hostBasedKeyFile.GetString());
  r.keepAlive = session.keepAliveSeconds > 0 ? session.keepAliveSeconds : 0;
  return r;
}

void PrintTo(const Reading& r, std::ostream* os) {
  *os << (r.ok ? "ok " : "refused ") << r.user << ":" << r.password << "@" << r.host << ":" << r.port << " bind "
      << r.bind << " flags " << int(r.flags) << " keep-alive " << r.keepAlive << " keys " << r.publicKeyFile << "/"
      << r.hostBasedKeyFile << " mappings";
  for (const std::string& m : r.mappings) *os << " " << m;
}

// The editor's grid and list, with the local addresses of a made-up machine.
struct Editor {
  MemoryGrid grid;
  PortMapList ports;
  Editor() { BuildProfileMemoryGrid(grid, {u"127.0.0.1", u"192.168.1.20"}); }
  IKwGridItem& operator[](int32_t id) const {
    IKwGridItem* item = grid.FindItem(id);
    EXPECT_NE(item, nullptr) << id;
    return *item;
  }
};

// Every case runs with a user store of its own (the stored-password pass
// phrase is a setting there).
class ProfileExchange : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1), 0); }
  TempDir config_;
  TempDir dir_;
};

const char* const kFixtures[] = {
    "minimal.qvn",      "full.qvn",           "credentials_path.qvn",    "credentials_no_port.qvn",
    "bind_any.qvn",     "bind_broadcast.qvn", "bind_short_forms.qvn",    "bind_not_an_address.qvn",
    "ports_mixed.qvn",  "unknown_elements.qvn", "hand_written.qvn",
};

}  // namespace

TEST_F(ProfileExchange, LoadAndSaveUnchangedIsReadByTheSessionAsBefore) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    std::string path = dir_.write(name, Fixture(name));
    Reading before = ReadAsSession(path);
    ASSERT_TRUE(before.ok);

    Editor editor;
    ProfileFile file(WidePath(path));
    ASSERT_EQ(file.Load(&editor.grid, &editor.ports), ProfileReadStatus::kRead);
    ASSERT_TRUE(file.Save(&editor.grid, &editor.ports));
    EXPECT_EQ(ReadAsSession(path), before);

    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the scrambled password

    // Saving what was saved changes no byte.
    std::string once = ReadWholeFile(path);
    Editor again;
    ProfileFile second(WidePath(path));
    second.Load(&again.grid, &again.ports);
    ASSERT_TRUE(second.Save(&again.grid, &again.ports));
    EXPECT_EQ(ReadWholeFile(path), once);
  }
}

TEST_F(ProfileExchange, TheGridShowsWhatTheSessionWillUse) {
  struct Case {
    const char* fixture;
    const char16_t* bind;
    int32_t bindChoice;  // -1: typed, not one of the choices
    bool presetPorts;
    const char16_t* address;
    int32_t port;
  } cases[] = {
      {"minimal.qvn", u"127.0.0.1", 0, true, u"gw.example.net", 22},
      {"full.qvn", u"10.1.2.3", -1, false, u"alice@gw.example.net", 2222},
      {"credentials_path.qvn", u"127.0.0.1", 0, true, u"ssh://carol:s3cret@gw.example.net/some/path", 2200},
      {"credentials_no_port.qvn", u"127.0.0.1", 0, true, u"dave:pa:ss@gateway.example.org", 22},
      {"bind_any.qvn", u"(Any available IP)", 2, true, u"gw", 22},  // empty preset attribute: on
      {"bind_broadcast.qvn", u"127.0.0.1", 0, true, u"gw", 22},    // port 0 is 22
      {"bind_short_forms.qvn", u"(Any available IP)", 2, true, u"10.0.0.1", 22},
      {"bind_not_an_address.qvn", u"127.0.0.1", 0, true, u"gw", 22},
      {"unknown_elements.qvn", u"192.168.1.20", 1, true, u"gw.example.net", 2022},
      {"hand_written.qvn", u"127.0.0.1", 0, false, u"j\u00fcrgen@gateway.example.de", 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Editor editor;
    ProfileFile file(WidePath(dir_.write(c.fixture, Fixture(c.fixture))));
    file.Load(&editor.grid, &editor.ports);
    EXPECT_EQ(editor[kItemBindAddress].ValueText(), c.bind);
    EXPECT_EQ(editor[kItemBindAddress].GetCurrentConstraint(), c.bindChoice);
    EXPECT_EQ(editor[kItemUseServerPresetPorts].IsChecked(), c.presetPorts);
    EXPECT_EQ(editor[kItemGatewayAddress].ValueText(), c.address);
    EXPECT_EQ(editor[kItemGatewayPort].GetNumber(), c.port);
  }

  Editor full;
  ProfileFile file(WidePath(dir_.write("full.qvn", Fixture("full.qvn"))));
  file.Load(&full.grid, &full.ports);
  EXPECT_EQ(full[kItemUserAuthMethods].ValueText(), u"publickey,password");
  EXPECT_EQ(full[kItemPublicKeyFile].ValueText(), u"id_office");
  EXPECT_EQ(full[kItemHostBasedKeyFile].ValueText(), u"<none>");  // empty shows the default
  EXPECT_FALSE(full[kItemPublicKeyFile].IsReadOnly());  // the key-file rule does not run on load
  EXPECT_FALSE(full[kItemHostBasedKeyFile].IsReadOnly());
  EXPECT_EQ(full[kItemCiphers].ValueText(), u"aes256-ctr,aes128-ctr");
  EXPECT_TRUE(full[kItemKeepAliveEnable].IsChecked());
  EXPECT_EQ(full[kItemKeepAliveIdleTime].GetNumber(), 30);
  EXPECT_FALSE(full[kItemKeepAliveIdleTime].IsHidden());
  EXPECT_TRUE(full[kItemAutoLoginEnable].IsChecked());
  EXPECT_EQ(full[kItemAutoLoginUserSend].ValueText(), u"bob");
  EXPECT_EQ(full[kItemAutoLoginPasswordSend].ValueText(), u"p\u00e4ssw\u00f6rd\u20ac");
  EXPECT_FALSE(full[kItemAutoLoginPassword].IsHidden());

  // Missing lists show the defaults; a negative keep-alive is off; a user
  // ID alone checks "Enable".
  Editor hand;
  ProfileFile handFile(WidePath(dir_.write("unknown_elements.qvn", Fixture("unknown_elements.qvn"))));
  handFile.Load(&hand.grid, &hand.ports);
  EXPECT_EQ(hand[kItemHostKeyTypes].ValueText(), u"ssh-rsa,ssh-dss");
  EXPECT_TRUE(hand[kItemAutoLoginEnable].IsChecked());
  EXPECT_FALSE(hand[kItemAutoLoginUser].IsHidden());
  EXPECT_FALSE(hand[kItemAutoLoginPassword].IsHidden());
  EXPECT_EQ(hand[kItemAutoLoginPasswordSend].ValueText(), u"");
  Editor negative;
  ProfileFile negativeFile(WidePath(dir_.write("hand_written.qvn", Fixture("hand_written.qvn"))));
  negativeFile.Load(&negative.grid, &negative.ports);
  EXPECT_FALSE(negative[kItemKeepAliveEnable].IsChecked());
  EXPECT_EQ(negative[kItemKeepAliveIdleTime].GetNumber(), -5);
  EXPECT_TRUE(negative[kItemKeepAliveIdleTime].IsHidden());
  EXPECT_EQ(negative[kItemUserAuthMethods].ValueText(), u"password,keyboard-interactive,publickey,hostbased");
  EXPECT_EQ(negative[kItemCiphers].ValueText(), u"AES128-CTR,bogus");  // shown as written
  EXPECT_EQ(negative[kItemAutoLoginPasswordSend].ValueText(), u"abc");
}

TEST_F(ProfileExchange, ANewProfileIsWrittenInTheFixedLayout) {
  // New makes an empty file; the editor opens it with the defaults.
  std::string path = dir_.write("New Profile.qvn", "");
  Editor editor;
  ProfileFile file(WidePath(path));
  ASSERT_EQ(file.Load(&editor.grid, &editor.ports), ProfileReadStatus::kRead);
  EXPECT_EQ(editor[kItemBindAddress].ValueText(), u"127.0.0.1");
  EXPECT_FALSE(editor[kItemUseServerPresetPorts].IsChecked());  // a new profile starts without preset ports
  EXPECT_EQ(editor[kItemGatewayPort].GetNumber(), 22);
  EXPECT_EQ(editor[kItemPublicKeyFile].ValueText(), u"<none>");
  EXPECT_FALSE(editor[kItemAutoLoginEnable].IsChecked());
  EXPECT_TRUE(editor[kItemAutoLoginUser].IsHidden());
  EXPECT_TRUE(editor[kItemKeepAliveIdleTime].IsHidden());

  editor[kItemGatewayAddress].SetValue(u"gw.example.net");
  editor[kItemGatewayPort].SetNumber(2222);
  editor[kItemAutoLoginUserSend].SetValue(u"alice");
  editor[kItemAutoLoginPasswordSend].SetValue(u"abc");
  editor[kItemKeepAliveEnable].SetChecked(true);
  editor[kItemKeepAliveIdleTime].SetNumber(60);
  editor.ports.Add(PortItemData{kPortTypeStatic, u"8080", u"intranet", 80});
  editor.ports.Add(PortItemData{kPortTypeDynamic, u"1080", u"", 0});
  ASSERT_TRUE(file.Save(&editor.grid, &editor.ports));
  EXPECT_EQ(ReadWholeFile(path), Fixture("new_profile_expected.qvn"));

  Reading r = ReadAsSession(path);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.host, "gw.example.net");
  EXPECT_EQ(r.port, 2222);
  EXPECT_EQ(r.user, "alice");
  EXPECT_EQ(r.password, "abc");
  EXPECT_EQ(r.keepAlive, 60);
  EXPECT_EQ(r.mappings, (std::vector<std::string>{"1080>dynamic", "8080>intranet:80"}));
}

TEST_F(ProfileExchange, SavingWritesTheGridAsTheUserLeftIt) {
  std::string path = dir_.write("p.qvn", Fixture("full.qvn"));
  Editor editor;
  ProfileFile file(WidePath(path));
  file.Load(&editor.grid, &editor.ports);
  editor[kItemBindAddress].SetValue(u"  (any AVAILABLE ip) ");
  editor[kItemGatewayPort].SetNumber(22);
  editor[kItemKeepAliveEnable].SetChecked(false);  // the number stays, 0 is written
  editor[kItemAutoLoginUserSend].SetValue(u"");
  editor[kItemAutoLoginPasswordSend].SetValue(u"");
  ASSERT_TRUE(file.Save(&editor.grid, &editor.ports));

  IKwXmlNode* doc = nullptr;
  ASSERT_EQ(LoadXmlFile(doc, WidePath(path).c_str()), 1);
  auto attribute = [&](const char16_t* element, const char16_t* name) {
    IKwXmlNode* e = IKwXmlNode::FindPath(doc, element, nullptr, false);
    const char16_t* v = e ? e->GetAttribute(name, u"(absent)") : u"(no element)";
    return std::u16string(v ? v : u"(no value)");
  };
  EXPECT_EQ(attribute(u"QuorvaneProfile/Local", u"BindIP"), u"0.0.0.0");
  EXPECT_EQ(attribute(u"QuorvaneProfile/Remote", u"Address"), u"alice@gw.example.net");
  EXPECT_EQ(attribute(u"QuorvaneProfile/Remote/SSH", u"KeepAliveIdleTime"), u"0");
  std::u16string hostBased = attribute(u"QuorvaneProfile/Remote/SSH/UserAuth", u"KeyFile_hostbased");
  EXPECT_TRUE(hostBased == u"(no value)" || hostBased.empty());  // the default is not repeated
  IKwXmlNode* autoLogin = IKwXmlNode::FindPath(doc, u"QuorvaneProfile/Remote/AutoLogin", nullptr, false);
  ASSERT_NE(autoLogin, nullptr);  // the element stays, without children
  EXPECT_EQ(autoLogin->firstChild, nullptr);

  // A port written out where the address parser looks for it; port 0 is
  // written as it is (the session reads it as 22).
  editor[kItemGatewayAddress].SetValue(u"ssh://carol:pw@gw/p");
  editor[kItemGatewayPort].SetNumber(0);
  editor[kItemAutoLoginPasswordSend].SetValue(u"only a password");
  ASSERT_TRUE(file.Save(&editor.grid, &editor.ports));
  FreeXmlDocument(doc);
  ASSERT_EQ(LoadXmlFile(doc, WidePath(path).c_str()), 1);
  EXPECT_EQ(attribute(u"QuorvaneProfile/Remote", u"Address"), u"ssh://carol:pw@gw:0/p");
  EXPECT_EQ(attribute(u"QuorvaneProfile/Remote/AutoLogin/UserID", u"Send"), u"");
  FreeXmlDocument(doc);
  EXPECT_EQ(ReadAsSession(path).password, "only a password");
  EXPECT_EQ(ReadAsSession(path).port, 22);

  // A host typed with a port of its own, and the default port in the port
  // item: the port is written out, so the editor reads back what it wrote.
  editor[kItemGatewayAddress].SetValue(u"gw:2222");
  editor[kItemGatewayPort].SetNumber(22);
  ASSERT_TRUE(file.Save(&editor.grid, &editor.ports));
  Editor back;
  ProfileFile(WidePath(path)).Load(&back.grid, &back.ports);
  EXPECT_EQ(back[kItemGatewayAddress].ValueText(), u"gw:2222");
  EXPECT_EQ(back[kItemGatewayPort].GetNumber(), 22);
}

TEST_F(ProfileExchange, AFileThatCannotBeReadOrWrittenIsKept) {
  const std::string original = Fixture("full.qvn");

  // A folder where the profile should be: unreadable whoever runs the test.
  std::filesystem::create_directory(dir_.file("folder.qvn"));
  Editor editor;
  ProfileFile folder(WidePath(dir_.file("folder.qvn")));
  EXPECT_EQ(folder.Load(&editor.grid, &editor.ports), ProfileReadStatus::kUnreadable);
  EXPECT_EQ(editor[kItemBindAddress].ValueText(), u"127.0.0.1");  // opens with the defaults
  EXPECT_FALSE(folder.Save(&editor.grid, &editor.ports));
  EXPECT_NE(folder.error(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("folder.qvn")));

  // A profile the user may not read, then may not write.
  std::string locked = dir_.write("locked.qvn", original);
  std::string readOnly = dir_.write("read_only.qvn", original);
  ASSERT_EQ(chmod(locked.c_str(), 0200), 0);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_TRUE(RunAsNormalUser(dir_.path(), [&] {
    Editor e;
    ProfileFile lockedFile(WidePath(locked));
    if (lockedFile.Load(&e.grid, &e.ports) != ProfileReadStatus::kUnreadable) return false;
    // Saving the defaults over it would lose the profile: refused, also
    // once the file can be read again.
    if (lockedFile.Save(&e.grid, &e.ports) || lockedFile.error() != ERROR_ACCESS_DENIED) return false;
    if (chmod(locked.c_str(), 0600) != 0 || lockedFile.Save(&e.grid, &e.ports)) return false;

    Editor r;
    ProfileFile readOnlyFile(WidePath(readOnly));
    if (readOnlyFile.Load(&r.grid, &r.ports) != ProfileReadStatus::kRead) return false;
    r[kItemGatewayAddress].SetValue(u"changed");
    return !readOnlyFile.Save(&r.grid, &r.ports) && readOnlyFile.error() == ERROR_ACCESS_DENIED;
  }));
  EXPECT_EQ(ReadWholeFile(locked), original);
  EXPECT_EQ(ReadWholeFile(readOnly), original);

  // A missing file is a new profile; saving creates it.
  Editor fresh;
  ProfileFile missing(WidePath(dir_.file("missing.qvn")));
  EXPECT_EQ(missing.Load(&fresh.grid, &fresh.ports), ProfileReadStatus::kMissing);
  EXPECT_TRUE(missing.Save(&fresh.grid, &fresh.ports));
  EXPECT_FALSE(ReadWholeFile(dir_.file("missing.qvn")).empty());
}

TEST(ProfileEditorTitle, NameWithoutTheProfileExtension) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"/home/u/p/My.Gateway.QVN", u"My.Gateway | Edit"},
      {u"C:\\p\\My.Gateway.QVN", u"My.Gateway | Edit"},
      {u"/p/name", u"name | Edit"},
      {u"/p/archive.qvn.bak", u"archive.qvn.bak | Edit"},
      {u"/p/.qvn", u"Edit"},
      {u"", u"Edit"},
      {nullptr, u"Edit"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileEditorTitle(c.path), c.title);
}

TEST(ProfileGrid, KeyFileChoicesAreTheKeyPairsOfTheFolder) {
  TempDir keys;
  for (const char* name : {"id_office", "id_office.pub", "Backup", "Backup.pub", "lone.pub", "notes.txt"})
    keys.write(name, "x");
  MemoryGrid grid;
  BuildProfileMemoryGrid(grid, {});
  IKwGridItem* item = grid.FindItem(kItemPublicKeyFile);
  item->SetValue(u"(Not Used)");
  FillKeyFileItem(item, WidePath(keys.path()).c_str());
  std::vector<std::u16string> choices;
  for (int32_t i = 0; i < item->GetConstraintCount(); ++i) choices.push_back(item->GetConstraint(i).text);
  EXPECT_EQ(choices, (std::vector<std::u16string>{u"<none>", u"Backup", u"id_office"}));
  EXPECT_EQ(item->ValueText(), u"(Not Used)");  // the text stays
  FillKeyFileItem(item, u"");
  EXPECT_EQ(item->GetConstraintCount(), 1);

  std::vector<std::u16string> addresses = LocalBindAddressTexts();
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.front(), u"127.0.0.1");
}
