// The rows of the algorithm-order dialog: filling from a chosen list,
// check and uncheck moves, the arrows, Reset and the joined result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/address_book_commands.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/ordered_algorithm_list.h"

using namespace qvn;

namespace {

// "name" for a checked row, "-name" for an unchecked one.
std::vector<std::u16string> Shown(const OrderedAlgorithmList& list) {
  std::vector<std::u16string> out;
  for (const OrderedAlgorithmRow& r : list.Rows()) out.push_back((r.checked ? u"" : u"-") + r.name);
  return out;
}

OrderedAlgorithmList CipherList(const char16_t* current) {
  IKwWideString defaults, full;
  GetDefaultAlgorithmList(kItemCiphers, &defaults, &full);
  OrderedAlgorithmList list;
  list.SetLists(current, defaults.GetString(), full.GetString());
  list.FillCurrent();
  return list;
}

using Rows = std::vector<std::u16string>;

}  // namespace

TEST(OrderedAlgorithmList, FillShowsTheChosenOrderThenTheRestSorted) {
  OrderedAlgorithmList ciphers = CipherList(u"aes256-ctr,AES128-CBC");
  EXPECT_EQ(Shown(ciphers), (Rows{u"aes256-ctr", u"aes128-cbc", u"-3des-cbc", u"-aes128-ctr", u"-aes192-cbc",
                                  u"-aes192-ctr", u"-aes256-cbc", u"-arcfour", u"-blowfish-cbc", u"-cast128-cbc",
                                  u"-rijndael-cbc@lysator.liu.se"}));
  EXPECT_EQ(ciphers.Result(), u"aes256-ctr,aes128-cbc");  // in the full list's spelling

  struct Case {
    const char16_t* chosen;
    Rows rows;
  } cases[] = {
      {u"zlib,none", {u"zlib", u"none"}},
      {u"none,zlib,none", {u"zlib", u"none"}},  // a name chosen twice keeps its last place
      {u"bogus,zlib,,", {u"zlib", u"-none"}},    // unknown names and empty entries go
      {u" zlib", {u"-none", u"-zlib"}},          // entries are not trimmed
      {u"", {u"-none", u"-zlib"}},
  };
  for (const Case& c : cases) {
    OrderedAlgorithmList list;
    list.SetLists(u"", u"none,zlib", nullptr);  // no full list: the default list stands in
    list.Fill(c.chosen);
    EXPECT_EQ(Shown(list), c.rows);
  }
  OrderedAlgorithmList empty;
  empty.SetLists(nullptr, nullptr, nullptr);
  empty.FillCurrent();
  EXPECT_EQ(empty.Count(), 0);
}

TEST(OrderedAlgorithmList, ChecksMoveRowsInAndOutOfTheCheckedBlock) {
  OrderedAlgorithmList list;
  list.SetLists(u"b,d", u"a,b,c,d,e", u"a,b,c,d,e");
  list.FillCurrent();
  ASSERT_EQ(Shown(list), (Rows{u"b", u"d", u"-a", u"-c", u"-e"}));

  EXPECT_EQ(list.SetChecked(4, true), 2);  // to the end of the checked block
  EXPECT_EQ(Shown(list), (Rows{u"b", u"d", u"e", u"-a", u"-c"}));
  EXPECT_EQ(list.selection(), 2);
  EXPECT_EQ(list.SetChecked(0, false), 3);  // to its sorted place among the unchecked
  EXPECT_EQ(Shown(list), (Rows{u"d", u"e", u"-a", u"-b", u"-c"}));
  EXPECT_EQ(list.SetChecked(1, false), 4);
  EXPECT_EQ(Shown(list), (Rows{u"d", u"-a", u"-b", u"-c", u"-e"}));
  EXPECT_EQ(list.SetChecked(0, false), 3);
  EXPECT_EQ(Shown(list), (Rows{u"-a", u"-b", u"-c", u"-d", u"-e"}));
  EXPECT_EQ(list.Result(), u"");  // nothing checked: an empty list
  EXPECT_EQ(list.SetChecked(2, true), 0);
  EXPECT_EQ(Shown(list), (Rows{u"c", u"-a", u"-b", u"-d", u"-e"}));

  // Unchecking compares code units: upper case sorts before lower case.
  OrderedAlgorithmList mixed;
  mixed.SetLists(u"b,Z", u"", u"a,b,Z");
  mixed.FillCurrent();
  mixed.SetChecked(0, false);
  EXPECT_EQ(Shown(mixed), (Rows{u"Z", u"-a", u"-b"}));
  mixed.SetChecked(0, false);
  EXPECT_EQ(Shown(mixed), (Rows{u"-Z", u"-a", u"-b"}));
}

TEST(OrderedAlgorithmList, ArrowsStayInsideTheCheckedBlock) {
  OrderedAlgorithmList list;
  list.SetLists(u"a,b,c", u"a,b,c", u"a,b,c,d");
  list.FillCurrent();
  struct Step {
    int32_t select;
    bool up, down;
  } steps[] = {{-1, false, false}, {0, false, true}, {1, true, true}, {2, true, false}, {3, false, false}};
  for (const Step& s : steps) {
    list.Select(s.select);
    EXPECT_EQ(list.CanMoveUp(), s.up) << s.select;
    EXPECT_EQ(list.CanMoveDown(), s.down) << s.select;
  }
  list.Select(0);
  list.MoveDown();
  EXPECT_EQ(Shown(list), (Rows{u"b", u"a", u"c", u"-d"}));
  EXPECT_EQ(list.selection(), 1);
  list.MoveDown();
  list.MoveDown();  // the last checked row goes no further
  EXPECT_EQ(Shown(list), (Rows{u"b", u"c", u"a", u"-d"}));
  list.MoveUp();
  list.MoveUp();
  list.MoveUp();
  EXPECT_EQ(Shown(list), (Rows{u"a", u"b", u"c", u"-d"}));
  list.Select(3);
  list.MoveUp();  // unchecked rows do not move
  EXPECT_EQ(list.Result(), u"a,b,c");

  // MoveItem puts the row in front of the one that stood at the target.
  list.MoveItem(3, 0);
  EXPECT_EQ(Shown(list), (Rows{u"b", u"c", u"a", u"-d"}));
  list.MoveItem(0, 2);
  EXPECT_EQ(Shown(list), (Rows{u"a", u"b", u"c", u"-d"}));

  list.SetChecked(3, true);
  list.ResetToDefaults();
  EXPECT_EQ(Shown(list), (Rows{u"a", u"b", u"c", u"-d"}));
  EXPECT_EQ(list.selection(), -1);
}

TEST(AddressBookCommands, StatesFollowTheKindOfTheSelection) {
  struct Case {
    int32_t kind;
    bool start, newProfile, edit, rename, clone, remove, newFolder, refresh, select;
  } cases[] = {
      {kTreeItemNone, false, true, false, false, false, false, true, true, false},
      {kTreeItemRoot, false, true, false, false, false, false, true, true, false},
      {kTreeItemFolder, false, true, false, true, false, true, true, true, false},
      {kTreeItemProfile, true, true, true, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    AddressBookCommandStates s = CommandStatesFor(c.kind);
    EXPECT_EQ((std::vector<bool>{s.start, s.newProfile, s.edit, s.rename, s.clone, s.remove, s.newFolder, s.refresh,
                                 s.select}),
              (std::vector<bool>{c.start, c.newProfile, c.edit, c.rename, c.clone, c.remove, c.newFolder, c.refresh,
                                 c.select}))
        << c.kind;
  }
  // Keys reach the commands even where buttons are off: each command checks
  // the selection itself. New and New Folder need a folder to make it in.
  EXPECT_FALSE(CommandAllowed(kCmdDelete, kTreeItemRoot));
  EXPECT_TRUE(CommandAllowed(kCmdDelete, kTreeItemFolder));
  EXPECT_FALSE(CommandAllowed(kCmdStartProfile, kTreeItemFolder));
  EXPECT_FALSE(CommandAllowed(kCmdNewProfile, kTreeItemNone));
  EXPECT_TRUE(CommandAllowed(kCmdNewFolder, kTreeItemProfile));
  EXPECT_TRUE(CommandAllowed(kCmdRefresh, kTreeItemNone));
  EXPECT_FALSE(CommandAllowed(4242, kTreeItemProfile));

  EXPECT_EQ(ProfileNameFromTreePath(u"Work/Office.qvn"), u"Work/Office");
  EXPECT_EQ(ProfileNameFromTreePath(u"Work/Office.QVN"), u"Work/Office");
  EXPECT_EQ(ProfileNameFromTreePath(u"Work/Office"), u"Work/Office");
  EXPECT_EQ(ProfileNameFromTreePath(u""), u"");
}
