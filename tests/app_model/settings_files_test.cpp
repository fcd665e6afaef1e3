// The recent-profile list and the window-layout file, read and written as
// whole files: byte-exact results, other code's elements and attributes
// kept, foreign and broken files giving the defaults without losing them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/model/profile_path.h"
#include "app/model/recent_profiles.h"
#include "app/model/window_layout.h"
#include "platform/file_system.h"
#include "support/normal_user.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::ReadWholeFile;
using qvn::test::RunAsNormalUser;
using qvn::test::TempDir;

namespace {

namespace fs = std::filesystem;

// Inputs and expected values are kept as narrow strings and converted only at the calls: W on the
// way in, U8 on the way out.
std::u16string W(const std::string& s) { return WidePath(s); }
std::string U8(const std::u16string& s) { return NativePath(s.c_str()); }

// Comparing the result as one vector checks order, count and spelling together.
std::vector<std::string> Entries(const RecentProfiles& list) {
  std::vector<std::string> out;
  for (const auto& e : list.entries) out.push_back(U8(e));
  return out;
}

// Fills the entries directly instead of through Push, so neither the limit of five nor the
// duplicate search touches the starting state; the write test relies on this to hold six entries.
// Select(0) then brings the edit text and tooltip in line with the first entry. It is called for
// an empty list too. The dirty flag stays false, so tests that need it set do so themselves.
RecentProfiles ListOf(std::vector<std::u16string> entries) {
  RecentProfiles list;
  list.entries = std::move(entries);
  list.Select(0);
  return list;
}

// The writer puts this declaration in front even when the file it read had none, so each expected
// result starts with it.
constexpr char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

}  // namespace

TEST(RecentProfiles, PushMovesMatchesUpAndKeepsFive) {
  // The dirty column also says whether Push changed the list: a push of what is already on top, in
  // whatever case, must leave both the order and the old spelling alone.
  struct Case {
    const char* name;
    std::vector<std::u16string> before;
    std::u16string push;
    std::vector<std::string> after;
    bool dirty;
  } cases[] = {
      {"a case-insensitive match moves up with the new spelling", {u"A", u"B", u"C"}, u"b", {"b", "A", "C"}, true},
      {"already first: nothing", {u"A", u"B", u"C"}, u"A", {"A", "B", "C"}, false},
      {"already first ignoring case: nothing", {u"A", u"B"}, u"a", {"A", "B"}, false},
      {"new on top", {u"A", u"B"}, u"N", {"N", "A", "B"}, true},
      {"a sixth drops the oldest", {u"1", u"2", u"3", u"4", u"5"}, u"6", {"6", "1", "2", "3", "4"}, true},
      {"an exact match wins over an earlier one in another case", {u"x", u"y", u"X"}, u"X", {"X", "x", "y"}, true},
      {"into an empty list", {}, u"A", {"A"}, true},
  };
  // The exact-match case shows why the search order matters. For x, y, X and a push of X, taking
  // the first match that ignores case would find x on top and change nothing; the exact match at
  // index 2 is moved up instead and gives X, x, y.
  for (const Case& c : cases) {
    RecentProfiles list = ListOf(c.before);
    list.Push(c.push);
    EXPECT_EQ(Entries(list), c.after) << c.name;
    EXPECT_EQ(list.dirty, c.dirty) << c.name;
    // After a change the box has to show the new top entry, so text, tooltip and selection are
    // checked together. Unchanged lists are left out here.
    if (c.dirty) {
      EXPECT_EQ(U8(list.editText), c.after[0]) << c.name;
      EXPECT_EQ(U8(list.tooltip), c.after[0]) << c.name;
      EXPECT_EQ(list.selected, 0) << c.name;
    }
  }
}

TEST(RecentProfiles, PickAndRevertOfTheBox) {
  RecentProfiles list = ListOf({u"A", u"B"});
  list.editText = u"typed";
  // Typed text that was not committed is dropped in favour of the selected entry, which is A
  // because ListOf selected index 0.
  list.RevertEdit();
  EXPECT_EQ(U8(list.editText), "A");
  list.Select(1);
  EXPECT_EQ(U8(list.editText), "B");
  EXPECT_EQ(U8(list.tooltip), "B");
  // With no entry to go back to, reverting clears the typed text rather than keeping it.
  RecentProfiles empty;
  empty.editText = u"typed";
  empty.RevertEdit();
  EXPECT_EQ(U8(empty.editText), "");
}

TEST(RecentProfiles, ReadTakesTheFirstFiveItemsWithAPath) {
  TempDir dir;
  // In the seven-item case the empty path and the Other element do not use up a place, so 1, 3, 4,
  // 5 and 6 fill the five places and 7 is left out. In the broken file the item before the damage
  // still counts.
  struct Case {
    const char* name;
    std::string file;  // "" writes no file
    std::vector<std::string> entries;
  } cases[] = {
      {"seven items, the second empty",
       "<RecentProfiles><Item Path=\"1\"/><Item Path=\"\"/><Item Path=\"3\"/><Other Path=\"x\"/>"
       "<Item Path=\"4\" Extra=\"e\"/><Item Path=\"5\"/><Item Path=\"6\"/><Item Path=\"7\"/></RecentProfiles>",
       {"1", "3", "4", "5", "6"}},
      {"names compared exactly", "<RecentProfiles><item Path=\"a\"/><Item path=\"b\"/></RecentProfiles>", {}},
      {"a foreign root", "<QuorvaneLayout><Item Path=\"a\"/></QuorvaneLayout>", {}},
      {"broken bytes", "<RecentProfiles><Item Path=\"a\"/><Item Pa", {"a"}},
      {"no file", "", {}},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("recent.profiles.inx");
    // Clears what the previous case wrote, otherwise the case without a file would read the old
    // one. Removing a path that does not exist is no error, so the first round passes too.
    fs::remove(path);
    if (!c.file.empty()) dir.write("recent.profiles.inx", c.file);
    // The stale entry and the set flag prove that a read replaces the whole state, even when the
    // file is missing or foreign and yields nothing.
    RecentProfiles list = ListOf({u"stale"});
    list.dirty = true;
    ReadRecentProfiles(list, W(path).c_str());
    EXPECT_EQ(Entries(list), c.entries) << c.name;
    EXPECT_FALSE(list.dirty) << c.name;
    EXPECT_EQ(U8(list.editText), c.entries.empty() ? "" : c.entries[0]) << c.name;
  }
}

TEST(RecentProfiles, WriteReplacesOnlyTheItems) {
  TempDir dir;
  const std::string path = dir.file("recent.profiles.inx");
  // Another program's attribute on the root and a second top-level element.
  dir.write("recent.profiles.inx",
            "<RecentProfiles Owner=\"other\"><Item Path=\"old\"/><Pinned Path=\"p\"/></RecentProfiles><Keep/>");
  // One entry more than the file may hold: the 6 must not appear in the output. The ampersand
  // checks escaping on the way out and unescaping on the way back.
  RecentProfiles list = ListOf({u"Office/Gateway1", u"a&b", u"3", u"4", u"5", u"6"});
  list.dirty = true;
  WriteRecentProfiles(list, W(path).c_str());
  EXPECT_FALSE(list.dirty);
  // The root keeps its Owner attribute and the top-level Keep element survives, but the root's old
  // children are all replaced: neither the old Item nor Pinned is in the expected bytes.
  EXPECT_EQ(ReadWholeFile(path), std::string(kDecl) +
                                     "<RecentProfiles\r\n\tOwner=\"other\"\r\n\t>\r\n"
                                     "\t<Item\r\n\t\tPath=\"Office/Gateway1\"\r\n\t\t/>\r\n"
                                     "\t<Item\r\n\t\tPath=\"a&amp;b\"\r\n\t\t/>\r\n"
                                     "\t<Item\r\n\t\tPath=\"3\"\r\n\t\t/>\r\n"
                                     "\t<Item\r\n\t\tPath=\"4\"\r\n\t\t/>\r\n"
                                     "\t<Item\r\n\t\tPath=\"5\"\r\n\t\t/>\r\n"
                                     "</RecentProfiles>\r\n"
                                     "<Keep\r\n\t/>\r\n");
  RecentProfiles back;
  ReadRecentProfiles(back, W(path).c_str());
  EXPECT_EQ(Entries(back), (std::vector<std::string>{"Office/Gateway1", "a&b", "3", "4", "5"}));

  // No file yet, and a foreign file whose root stays beside the new one.
  const std::string fresh = dir.file("fresh.inx");
  // This list is not dirty, yet both writes below take place: the writer does not consult the
  // flag, so deciding whether a write is needed is up to the caller.
  RecentProfiles one = ListOf({u"A"});
  WriteRecentProfiles(one, W(fresh).c_str());
  EXPECT_EQ(ReadWholeFile(fresh), std::string(kDecl) + "<RecentProfiles>\r\n"
                                                        "\t<Item\r\n\t\tPath=\"A\"\r\n\t\t/>\r\n</RecentProfiles>\r\n");
  dir.write("foreign.inx", "<Foreign Mine=\"1\"/>");
  // A root of another name is neither reused nor removed. The new root goes after it, and the
  // foreign one only gets the writer's line layout.
  WriteRecentProfiles(one, W(dir.file("foreign.inx")).c_str());
  EXPECT_EQ(ReadWholeFile(dir.file("foreign.inx")),
            std::string(kDecl) + "<Foreign\r\n\tMine=\"1\"\r\n\t/>\r\n<RecentProfiles>\r\n"
                                 "\t<Item\r\n\t\tPath=\"A\"\r\n\t\t/>\r\n</RecentProfiles>\r\n");
}

TEST(RecentProfiles, AFailedWriteLeavesTheOldFileAndClearsDirty) {
  TempDir dir;
  const std::string path = dir.write("ro/recent.profiles.inx", "<RecentProfiles><Item Path=\"old\"/></RecentProfiles>");
  // Without the write bit on the folder, a normal user can neither create nor rename a file in it.
  // The file inside keeps its own mode.
  chmod(dir.file("ro").c_str(), 0555);
  // Root writes into a read-only folder: the write runs as a normal user.
  EXPECT_TRUE(RunAsNormalUser(dir.path(), [&] {
    RecentProfiles list = ListOf({u"new"});
    list.dirty = true;
    WriteRecentProfiles(list, W(path).c_str());
    // The flag is cleared although nothing reached the disk, so a failed write is not tried again
    // on account of dirty. The outcome is returned for the EXPECT_TRUE outside to judge.
    return !list.dirty;
  }));
  // Gives the write bit back so that the folder's content can be deleted when the test is over.
  chmod(dir.file("ro").c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(path), "<RecentProfiles><Item Path=\"old\"/></RecentProfiles>");
}

TEST(ProfilePath, ExistingFilesProfileNamesAndTheRest) {
  TempDir dir;
  CAppSettings settings;
  // Both folders point into the temporary directory before SetHomeFolder runs, which keeps the
  // test away from the real user's settings.
  settings.userFolders.home = dir.path();
  settings.userFolders.configHome = dir.file(".config");
  ASSERT_EQ(settings.SetHomeFolder(W(dir.path()).c_str()), 1);
  const std::string profiles = dir.path() + "/Quorvane/session.profiles";
  dir.write("Quorvane/session.profiles/Office/Gateway1.qvn", "x");
  dir.write("elsewhere/x.qvn", "x");
  fs::create_directories(dir.file("a folder"));
  // A name below the profiles folder gains that folder and the .qvn ending, with backslashes
  // turned into slashes, but only if such a file exists. Other text comes back as it was, still
  // with true; only empty text gives false. A true result therefore does not promise that the path
  // exists.
  struct Case {
    std::string text;
    bool result;
    std::string path;
  } cases[] = {
      {"Office/Gateway1", true, profiles + "/Office/Gateway1.qvn"},
      {"Office\\Gateway1", true, profiles + "/Office/Gateway1.qvn"},  // written on Windows
      {dir.file("elsewhere/x.qvn"), true, dir.file("elsewhere/x.qvn")},
      {"Office/Missing", true, "Office/Missing"},
      {dir.file("a folder"), true, dir.file("a folder")},
      {"Office", true, "Office"},  // a folder of the address book is no profile
      {"", false, ""},
  };
  for (const Case& c : cases) {
    std::u16string path;
    EXPECT_EQ(ResolveProfilePath(settings, W(c.text), path), c.result) << c.text;
    EXPECT_EQ(U8(path), c.path) << c.text;
  }
}

TEST(WindowLayout, ReadWriteKeepingWhatOthersWrote) {
  TempDir dir;
  const std::string path = dir.write("layout.inx",
                                     "<QuorvaneLayout WindowRect=\"10,20,610,520\" Theme=\"dark\">"
                                     "<TaskPanel Width=\"250\"/><PortMappings ColumnWidths=\"100,,250\"/>"
                                     "<Other/></QuorvaneLayout>");
  WindowLayout layout;
  // The four numbers are left, top, right and bottom, not a width and height: 10 lands in left and
  // 520 in bottom. The column widths come through as raw text, with the empty middle field kept.
  ASSERT_TRUE(ReadWindowLayout(W(path).c_str(), layout));
  EXPECT_EQ(layout.windowRect.left, 10);
  EXPECT_EQ(layout.windowRect.bottom, 520);
  EXPECT_EQ(layout.taskPanelWidth, 250);
  ASSERT_TRUE(layout.columnWidths.has_value());
  EXPECT_EQ(U8(*layout.columnWidths), "100,,250");

  // Each value differs from the one read, so a field the writer forgot would show up as an old
  // number in the bytes below.
  layout.windowRect = IKwRect{1, 2, 301, 402};
  layout.taskPanelWidth = 180;
  layout.columnWidths = u"90,200";
  WriteWindowLayout(W(path).c_str(), layout);
  // Known values are changed in place: Theme, the Other element and the order of the elements stay
  // as they were in the file.
  EXPECT_EQ(ReadWholeFile(path), std::string(kDecl) +
                                     "<QuorvaneLayout\r\n\tWindowRect=\"1,2,301,402\"\r\n\tTheme=\"dark\"\r\n\t>\r\n"
                                     "\t<TaskPanel\r\n\t\tWidth=\"180\"\r\n\t\t/>\r\n"
                                     "\t<PortMappings\r\n\t\tColumnWidths=\"90,200\"\r\n\t\t/>\r\n"
                                     "\t<Other\r\n\t\t/>\r\n</QuorvaneLayout>\r\n");

  // No file: a new one; no list: no column widths.
  const std::string fresh = dir.file("fresh.inx");
  // The rectangle is written even when it is all zeros, while unset column widths leave out the
  // whole PortMappings element.
  WindowLayout plain;
  plain.taskPanelWidth = 220;
  WriteWindowLayout(W(fresh).c_str(), plain);
  EXPECT_EQ(ReadWholeFile(fresh), std::string(kDecl) +
                                      "<QuorvaneLayout\r\n\tWindowRect=\"0,0,0,0\"\r\n\t>\r\n"
                                      "\t<TaskPanel\r\n\t\tWidth=\"220\"\r\n\t\t/>\r\n</QuorvaneLayout>\r\n");

  // Foreign, broken and missing files give nothing.
  for (const char* bytes : {"<RecentProfiles/>", "\x01\x02 not xml", ""}) {
    // The last round writes an empty file, which is a different case from the missing file checked
    // after the loop.
    dir.write("other.inx", bytes);
    WindowLayout none;
    EXPECT_FALSE(ReadWindowLayout(W(dir.file("other.inx")).c_str(), none)) << bytes;
    // The width keeps its initial -1 after a failed read, so a caller can tell it from a stored
    // width.
    EXPECT_EQ(none.taskPanelWidth, -1);
  }
  WindowLayout none;
  EXPECT_FALSE(ReadWindowLayout(W(dir.file("missing.inx")).c_str(), none));
}

TEST(WindowLayout, PlacementOfASavedRectangle) {
  const std::vector<IKwRect> screen = {IKwRect{0, 0, 1280, 1024}};
  const std::vector<IKwRect> two = {IKwRect{0, 0, 1280, 1024}, IKwRect{1280, 0, 2560, 1024}};
  // Any overlap with a monitor is enough to restore position and size: 1200,900 to 1500,1200
  // shares only a corner with the screen. Without overlap the height decides. With a frame height
  // of 30, a rectangle from 10 to 400 is 390 high and keeps its size, while one from 10 to 30 is
  // 20 high and is ignored.
  struct Case {
    const char* name;
    IKwRect rect;
    std::vector<IKwRect> monitors;
    WindowPlacement placement;
  } cases[] = {
      {"on the screen", {10, 20, 610, 520}, screen, WindowPlacement::kMoveAndSize},
      {"partly on the screen", {1200, 900, 1500, 1200}, screen, WindowPlacement::kMoveAndSize},
      {"on the second screen", {1500, 10, 1900, 400}, two, WindowPlacement::kMoveAndSize},
      {"on a screen that is gone", {1500, 10, 1900, 400}, screen, WindowPlacement::kSizeOnly},
      {"off screen and no taller than the frame", {1500, 10, 1900, 30}, screen, WindowPlacement::kUnchanged},
      {"empty", {0, 0, 0, 0}, screen, WindowPlacement::kUnchanged},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceSavedWindow(c.rect, c.monitors, 30), c.placement) << c.name;
}

// Both bounds are exclusive, so the cases sit on either side of each: 75 and 425 are refused, 76
// and 424 accepted. The margin is the same at both ends, since 500 - 425 is 75.
TEST(WindowLayout, TaskPanelWidthWithinTheDragBounds) {
  // Client width 500, scroll bars 15: more than 75 and less than 425.
  struct Case {
    int32_t width;
    bool accepted;
  } cases[] = {{0, false}, {75, false}, {76, true}, {220, true}, {424, true}, {425, false}, {100000, false}};
  for (const Case& c : cases) EXPECT_EQ(AcceptTaskPanelWidth(c.width, 500, 15), c.accepted) << c.width;
}
