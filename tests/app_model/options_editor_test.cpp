// The Options dialog without a window: its grid against "options.inx" in
// both directions, cross-checked with the reader the program starts with,
// and Save's choice of folder and file.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/options_editor.h"
#include "app/model/options_exchange.h"
#include "app/model/text_convert.h"
#include "foundation/app_settings.h"
#include "foundation/byte_string.h"
#include "foundation/xml_file.h"
#include "ssh/settings/app_options.h"
#include "ssh/settings/stored_password.h"
#include "support/normal_user.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

namespace {

// The dialog's grid over a home folder of its own.
struct OptionsRig {
  TempDir dir;
  CAppSettings settings;
  MemoryGrid grid;
  OptionsEditor editor{grid, settings};

  OptionsRig() {
    settings.homePath.Reassign(FromAnsi(dir.path().c_str()).c_str());
    BuildMemoryGrid(grid, kOptionsGridRows, kOptionsGridRowCount, InitPropertyGridItem);
    editor.Start();
  }
  IKwGridItem* Item(int32_t id) const { return grid.FindItem(id); }
  void Set(int32_t id, const char16_t* value) { Item(id)->SetValue(value); }
  std::string OptionsPath(const std::string& home) const { return home + "/Quorvane/options.inx"; }
  std::string OwnOptions() const { return OptionsPath(dir.path()); }
};

// The root of an options file (the test fails when there is none).
struct OptionsFileTree {
  IKwXmlNode* doc = nullptr;
  IKwXmlNode* root = nullptr;
  explicit OptionsFileTree(const std::string& path) {
    EXPECT_EQ(LoadXmlFile(doc, FromAnsi(path.c_str()).c_str()), 1) << path;
    root = doc ? IKwXmlNode::FindPath(doc, u"QuorvaneOptions", nullptr, false) : nullptr;
    EXPECT_TRUE(root) << path;
  }
  ~OptionsFileTree() { FreeXmlDocument(doc); }
  IKwXmlNode* Child(const char16_t* path) const { return root ? IKwXmlNode::FindPath(nullptr, path, root, false) : nullptr; }
  std::string Attribute(const char16_t* path, const char16_t* name) const {
    IKwXmlNode* element = Child(path);
    const char16_t* value = element ? element->GetAttribute(name, nullptr) : nullptr;
    return value ? ToAnsi(value) : "(none)";
  }
};

void SelectProxyType(OptionsRig& rig, uint32_t type) {
  SelectConstraintByData(type, rig.Item(kItemProxyType));
  UpdateDependentItems(&rig.grid, kItemProxyType, rig.Item(kItemProxyType));
}

}  // namespace

TEST(OptionsExchange, EveryProxyTypeReadsBackAsTheProgramStartsWithIt) {
  for (uint32_t type = 1; type <= 5; ++type) {
    SCOPED_TRACE(type);
    OptionsRig rig;
    SelectProxyType(rig, type);
    rig.Set(kItemProxyAddress, u"proxy1");
    rig.Item(kItemProxyPort)->SetNumber(1080);
    rig.Set(kItemProxyDirectAddresses, u"10.*;gw.local");
    if (type == 5) {
      rig.Set(kItemProxyUserName, u"alice");
      rig.Set(kItemProxyPassword, u"s3cret ü");
    }
    std::u16string message;
    ASSERT_TRUE(rig.editor.SaveOptions(message)) << ToAnsi(message);

    // The program's own reader finds the same proxy in the file.
    OptionsFileTree file(rig.OwnOptions());
    std::unique_ptr<IKwProxySettings> proxy = LoadProxyOptions(file.Child(u"ProxyServer"));
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->type, static_cast<int32_t>(type));
    EXPECT_STREQ(proxy->host, "proxy1");
    EXPECT_EQ(proxy->port, 1080);
    EXPECT_STREQ(proxy->directList, "10.*;gw.local");
    auto text = [](const char* p) { return std::string(p ? p : ""); };
    EXPECT_EQ(text(proxy->userName), type == 5 ? "alice" : "");
    EXPECT_EQ(text(proxy->password), type == 5 ? "s3cret ü" : "");

    // A new grid shows what was saved.
    OptionsRig again;
    again.settings.homePath.Reassign(rig.settings.homePath.GetString());
    again.editor.Start();
    EXPECT_EQ(GetSelectedConstraintData(again.Item(kItemProxyType)), type);
    EXPECT_EQ(again.Item(kItemProxyAddress)->ValueText(), u"proxy1");
    EXPECT_EQ(again.Item(kItemProxyPort)->GetNumber(), 1080);
    EXPECT_FALSE(again.Item(kItemProxyAddress)->IsHidden());
    EXPECT_EQ(again.Item(kItemProxyUserName)->IsHidden(), type != 5);
    EXPECT_EQ(again.Item(kItemProxyPassword)->ValueText(), type == 5 ? u"s3cret ü" : u"");
    EXPECT_EQ(again.Item(kItemProxyPassword)->GetPasswordMask(), u'*');
  }
}

TEST(OptionsExchange, AnIncompleteProxyIsStoredAsNoneWithWhatWasEntered) {
  struct Case {
    const char16_t* address;
    int32_t port;
  } cases[] = {{u"", 1080}, {u"proxy1", 0}, {u"proxy1", -5}};
  for (const Case& c : cases) {
    OptionsRig rig;
    SelectConstraintByData(4, rig.Item(kItemProxyType));  // SOCKS 5
    rig.Set(kItemProxyAddress, c.address);
    rig.Item(kItemProxyPort)->SetNumber(c.port);
    rig.Set(kItemProxyUserName, u"bob");
    rig.Set(kItemProxyDirectAddresses, u"gw");
    std::u16string message;
    ASSERT_TRUE(rig.editor.SaveOptions(message));
    OptionsFileTree file(rig.OwnOptions());
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"Type"), "0");
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"Address"), ToAnsi(c.address));
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"Port"), std::to_string(c.port));
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"UserName"), "bob");
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"DirectConnection"), "gw");
    EXPECT_EQ(file.Attribute(u"ProxyServer", u"Password"), "");
    EXPECT_FALSE(LoadProxyOptions(file.Child(u"ProxyServer")));
    EXPECT_EQ(GetSelectedConstraintData(rig.Item(kItemProxyType)), 0u);
  }
}

TEST(OptionsExchange, SavingKeepsTheRestOfTheFileAndWritesItOwnerOnly) {
  OptionsRig rig;
  const std::string path = rig.dir.write("Quorvane/options.inx",
                                         "<QuorvaneOptions LoginAgent=\"0\" Other=\"x\">"
                                         "<Unknown A=\"1\"/>"
                                         "<ProxyServer Type=\"1\" Address=\"old\" Port=\"8080\" Extra=\"kept\"/>"
                                         "</QuorvaneOptions>");
  chmod(path.c_str(), 0644);
  rig.editor.LoadOptions();
  EXPECT_EQ(rig.Item(kItemProxyAddress)->ValueText(), u"old");
  rig.Set(kItemProxyAddress, u"new");
  rig.Set(kItemProxyPassword, u"pw");
  std::u16string message;
  ASSERT_TRUE(rig.editor.SaveOptions(message));
  OptionsFileTree file(path);
  EXPECT_EQ(ToAnsi(file.root->GetAttribute(u"LoginAgent", u"")), "0");
  EXPECT_EQ(ToAnsi(file.root->GetAttribute(u"Other", u"")), "x");
  EXPECT_TRUE(file.Child(u"Unknown"));
  EXPECT_EQ(file.Attribute(u"ProxyServer", u"Address"), "new");
  EXPECT_EQ(file.Attribute(u"ProxyServer", u"Extra"), "kept");
  // Four hex digits per unit of the scrambled text, never the password.
  std::string stored = file.Attribute(u"ProxyServer", u"Password");
  EXPECT_EQ(stored.size() % 16, 0u);
  EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  IKwByteString decoded;
  DecodeStoredPassword(FromAnsi(stored.c_str()).c_str(), decoded);
  EXPECT_STREQ(decoded.GetString(), "pw");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new file: the proxy's attributes in their order.
  OptionsRig fresh;
  std::u16string ignored;
  ASSERT_TRUE(fresh.editor.SaveOptions(ignored));
  OptionsFileTree made(fresh.OwnOptions());
  std::vector<std::string> names;
  for (const IKwXmlAttribute* a = made.Child(u"ProxyServer")->firstAttribute; a; a = a->next)
    names.push_back(ToAnsi(a->name));
  EXPECT_EQ(names, (std::vector<std::string>{"Type", "Address", "Port", "UserName", "Password", "DirectConnection"}));
  EXPECT_EQ(made.Attribute(u"CryptographicEngine", u"SilentFallback"), "0");
  for (const char16_t* service : {u"CryptographicEngine/RNG", u"CryptographicEngine/AES", u"CryptographicEngine/SHA1"}) {
    EXPECT_EQ(made.Attribute(service, u"Name"), "");
    EXPECT_EQ(made.Attribute(service, u"Type"), "0");
  }
}

TEST(OptionsExchange, ProvidersAreKeptOnlyWhenThisMachineOffersThem) {
  OptionsRig rig;
  IKwGridItem* rng = rig.Item(kItemRngProvider);
  ASSERT_GE(rng->GetConstraintCount(), 1);
  EXPECT_EQ(rng->GetConstraint(0).text, u"*Built-In");
  rig.dir.write("Quorvane/options.inx",
                "<QuorvaneOptions><CryptographicEngine SilentFallback=\"1\">"
                "<RNG Name=\"Gone Provider\" Type=\"24\"/></CryptographicEngine></QuorvaneOptions>");
  rig.editor.LoadOptions();
  EXPECT_TRUE(rig.Item(kItemSilentFallback)->IsChecked());
  EXPECT_EQ(rng->ValueText(), u"*Built-In");

  if (rng->GetConstraintCount() < 2) GTEST_SKIP() << "no cryptographic provider on this machine";
  const GridConstraint offered = rng->GetConstraint(1);
  SelectConstraintByData(offered.data, rng);
  std::u16string message;
  ASSERT_TRUE(rig.editor.SaveOptions(message));
  OptionsFileTree file(rig.OwnOptions());
  EXPECT_EQ(file.Attribute(u"CryptographicEngine/RNG", u"Name"), ToAnsi(offered.text));
  EXPECT_EQ(file.Attribute(u"CryptographicEngine/RNG", u"Type"), std::to_string(offered.data));

  // Another folder without options: every item shows its default again,
  // the provider included.
  TempDir other;
  rig.editor.TakeHomeFolder(FromAnsi(other.path().c_str()));
  EXPECT_EQ(rng->ValueText(), u"*Built-In");
  EXPECT_FALSE(rig.Item(kItemSilentFallback)->IsChecked());
  rig.editor.TakeHomeFolder(rig.settings.homePath.GetString());
  EXPECT_EQ(rng->ValueText(), offered.text);
}

TEST(OptionsSave, TheHomeFolderAndItsFile) {
  OptionsRig rig;
  const std::string data = rig.dir.path() + "/Data";
  struct Case {
    std::string typed;
    std::string home;  // empty: refused
  } cases[] = {
      {data, data},
      {data + "/Quorvane", data},
      {data + "/quorvane/", data},
      {data + "/sub", data + "/sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    rig.Set(kItemHomeFolder, FromAnsi(c.typed.c_str()).c_str());
    std::u16string message;
    ASSERT_TRUE(rig.editor.SaveOptions(message)) << ToAnsi(message);
    EXPECT_EQ(ToAnsi(rig.editor.HomeText()), c.home);
    EXPECT_EQ(access(rig.OptionsPath(c.home).c_str(), F_OK), 0);
    EXPECT_NE(access((c.home + "/Quorvane/Quorvane").c_str(), F_OK), 0);
  }

  std::u16string message;
  rig.Set(kItemHomeFolder, u"");
  EXPECT_FALSE(rig.editor.SaveOptions(message));
  EXPECT_EQ(message, u"Invalid home folder path.");

  const std::string file = rig.dir.write("plainfile", "x");
  rig.Set(kItemHomeFolder, FromAnsi((file + "/sub").c_str()).c_str());
  EXPECT_FALSE(rig.editor.SaveOptions(message));
  EXPECT_EQ(ToAnsi(message), "Invalid home folder path.\n(" + file + "/sub/Quorvane)");
  EXPECT_EQ(ToAnsi(rig.editor.HomeText()), data + "/sub");  // unchanged by a refused save
}

// An options file that exists but cannot be read is never replaced by the
// grid's values (its other content would be lost); one that cannot be
// written is reported the same way.
TEST(OptionsSave, AFileThatCannotBeReadOrWrittenIsLeftAlone) {
  OptionsRig rig;
  const std::string path = rig.OwnOptions();
  const std::string original = "<QuorvaneOptions LoginAgent=\"0\"/>";
  rig.dir.write("Quorvane/options.inx", original);
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);  // too large for the reader
  std::u16string message;
  EXPECT_FALSE(rig.editor.SaveOptions(message));
  EXPECT_EQ(message, StringResource(kFileWriteFailedText));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 3LL << 30);
  // Loading it shows the defaults.
  rig.Set(kItemProxyAddress, u"typed");
  rig.editor.LoadOptions();
  EXPECT_EQ(rig.Item(kItemProxyAddress)->ValueText(), u"");

  rig.dir.write("Quorvane/options.inx", original);
  chmod(path.c_str(), 0444);
  EXPECT_TRUE(RunAsNormalUser(rig.dir.path(), [&] {
    std::u16string refused;
    return !rig.editor.SaveOptions(refused) && refused == StringResource(kFileWriteFailedText);
  }));
  EXPECT_EQ(ReadWholeFile(path), original);
}

TEST(OptionsBrowse, TakingAnotherFolderAsksAndReloads) {
  OptionsRig rig;
  const std::u16string home = rig.settings.homePath.GetString();
  EXPECT_EQ(rig.editor.ChosenHome((home + u"/Quorvane").c_str()), home);
  EXPECT_FALSE(rig.editor.TakingResets(rig.editor.ChosenHome((home + u"/Quorvane").c_str())));
  TempDir other;
  other.write("Quorvane/options.inx", "<QuorvaneOptions><ProxyServer Type=\"2\" Address=\"s4\" Port=\"1\"/></QuorvaneOptions>");
  const std::u16string chosen = rig.editor.ChosenHome(FromAnsi(other.path().c_str()).c_str());
  EXPECT_TRUE(rig.editor.TakingResets(chosen));
  rig.editor.TakeHomeFolder(chosen);
  EXPECT_EQ(rig.Item(kItemHomeFolder)->ValueText(), chosen);
  EXPECT_EQ(rig.Item(kItemProxyAddress)->ValueText(), u"s4");
  EXPECT_EQ(GetSelectedConstraintData(rig.Item(kItemProxyType)), 2u);
  EXPECT_EQ(rig.editor.ShownFolder(), chosen + u"/Quorvane");
  // Nothing was written anywhere.
  EXPECT_NE(access(rig.OwnOptions().c_str(), F_OK), 0);
}
