// The profile folder tree on a folder of its own: listing and order, lazy
// reading, paths that keep each file's real name, renaming, the commands,
// refreshing, and drag and drop (onto a profile means its folder; never a
// folder into itself).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "platform/file_system.h"
#include "platform/message_box_flags.h"
#include "support/temp_dir.h"
#include "ui/folder_tree.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using Tree = IKwFolderTreeCtrlEx;
using test::ReadWholeFile;

// lstat does not follow links, so a link whose target is gone still counts as there. A failed call
// of whatever kind reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

class FolderTreeTest : public ::testing::Test {
 protected:
  // The frame is shown and its events are run before a test starts, because the label editor, the
  // bounding rectangles and the simulated mouse need a window that is really on the screen.
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Address Book", wxPoint(40, 40), wxSize(320, 420));
    tree = new Tree(frame);
    frame->Show();
    uitest::Pump(50);
  }
  // The tree is a child of the frame and goes with it, so neither pointer is deleted here.
  void TearDown() override { frame->Destroy(); }

  // Call this after the test has written its files: RefreshTree reads the disk, with the root
  // folder and the extension already set. A file written later needs another RefreshTree to show,
  // as the refresh test does.
  void Open() {
    std::u16string root = WidePath(dir.path());
    tree->SetRootPath(root.c_str());
    tree->SetRootLabel();
    tree->SetExtension(u".qvn");
    tree->RefreshTree(false);
  }
  // Only direct children, in the order the tree holds them, so comparing the result with a vector
  // checks order and membership at once.
  std::vector<std::string> Labels(const wxTreeItemId& parent) {
    std::vector<std::string> out;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie)) {
      out.push_back(tree->GetItemText(c).utf8_string());
    }
    return out;
  }
  // On a miss FindItemByPath still returns the deepest item it reached, so its result alone proves
  // nothing. The flag decides, and a miss becomes an invalid item that IsOk() can test.
  wxTreeItemId Find(const char16_t* path, int kind) {
    bool found = false;
    wxTreeItemId item = tree->FindItemByPath(path, kind, false, &found);
    return found ? item : wxTreeItemId();
  }
  // For the file c.QVN in the root, neither option gives "c", extension alone gives "c.QVN", and
  // both give the full path on disk.
  std::string PathOf(const wxTreeItemId& item, bool prefix, bool extension) {
    IKwWideString path;
    tree->GetItemPath(item, path, nullptr, prefix, extension);
    return NativePath(path.GetString());
  }
  // Renames through the label editor, as the user does.
  void TypeNewLabel(const wxTreeItemId& item, const char* text) {
    // A failed ASSERT leaves only this helper, not the test that called it. Ctrl+A selects the old
    // label so that the typed text replaces it, and the last Pump lets the rename triggered by
    // Return finish before the caller looks at the disk.
    ASSERT_TRUE(tree->EditItemLabel(item));
    uitest::Pump(100);
    uitest::PressKey('A', wxMOD_CONTROL);
    uitest::TypeText(text);
    uitest::PressKey(WXK_RETURN);
    uitest::Pump(100);
  }

  // As a member, the folder object outlives TearDown, so it is still there while the frame is
  // being destroyed.
  test::TempDir dir;
  wxFrame* frame = nullptr;
  Tree* tree = nullptr;
};

TEST_F(FolderTreeTest, FoldersFirstThenCodeUnitOrderProfilesOfAnyCaseOnly) {
  dir.write("A/inside.qvn", "");
  // Made without content on purpose: b is the folder that must show no expand button further down.
  mkdir(dir.file("b").c_str(), 0755);
  dir.write("z.qvn", "");
  dir.write("B.qvn", "");
  dir.write("c.QVN", "upper");
  dir.write("x.txt", "");
  Open();
  wxTreeItemId root = tree->GetRootItem();
  EXPECT_EQ(tree->GetItemText(root), "Session Profiles");
  EXPECT_TRUE(tree->IsBold(root));
  // Kind is compared before the name: folder "b" (0x62) stands before profile "B" (0x42). x.txt is
  // left out, c.QVN is taken in despite its capitals, and labels carry no extension.
  EXPECT_EQ(Labels(root), (std::vector<std::string>{"A", "b", "B", "c", "z"}));
  wxTreeItemId c = Find(u"c", Tree::kProfile);
  ASSERT_TRUE(c.IsOk());
  // The item keeps its file's own name.
  EXPECT_EQ(PathOf(c, false, true), "c.QVN");
  EXPECT_EQ(PathOf(c, true, true), dir.path() + "/c.QVN");
  EXPECT_EQ(PathOf(c, false, false), "c");
  EXPECT_EQ(tree->GetItemKind(root), Tree::kRoot);
  EXPECT_EQ(tree->GetItemKind(c), Tree::kProfile);
  EXPECT_EQ(tree->GetItemKind(Find(u"A", Tree::kFolder)), Tree::kFolder);
  EXPECT_EQ(tree->GetItemKind(wxTreeItemId()), Tree::kUnknown);

  // A folder with content shows its button before it was opened; an empty
  // one shows none. Opening reads it.
  wxTreeItemId a = Find(u"A", Tree::kFolder), b = Find(u"b", Tree::kFolder);
  EXPECT_TRUE(tree->ItemHasChildren(a));
  EXPECT_FALSE(tree->ItemHasChildren(b));
  tree->Expand(a);
  EXPECT_EQ(Labels(a), std::vector<std::string>{"inside"});
  tree->ExpandAll();
  uitest::Capture(tree, "folder_tree");

  // The root stays open and keeps its name.
  tree->Collapse(root);
  EXPECT_TRUE(tree->IsExpanded(root));
  EXPECT_FALSE(tree->EditItemLabel(root));
}

TEST_F(FolderTreeTest, PathsAreFoundExactlyFirstThenIgnoringCaseWithEitherSeparator) {
  // These two paths differ only in letter case, so the test needs a file system that tells them
  // apart.
  dir.write("Work/Office.qvn", "");
  dir.write("work/office.qvn", "");
  dir.write("Home/Gateway1.qvn", "");
  Open();
  // Both Work/Office and work/office would match when case is ignored. The exact match has to win,
  // even though the path is written with a backslash.
  wxTreeItemId exact = Find(u"work\\office", Tree::kProfile);
  ASSERT_TRUE(exact.IsOk());
  EXPECT_EQ(PathOf(exact, false, true), "work/office.qvn");
  EXPECT_EQ(PathOf(Find(u"Work/Office", Tree::kProfile), false, true), "Work/Office.qvn");
  // No folder is called HOME, so the search falls back to ignoring case, and the doubled slash
  // does not count as an empty name.
  EXPECT_EQ(PathOf(Find(u"HOME//gateway1", Tree::kProfile), false, true), "Home/Gateway1.qvn");
  // Starts as true so that the check below proves the call itself writes false.
  bool found = true;
  wxTreeItemId deepest = tree->FindItemByPath(u"Home/Missing", Tree::kProfile, false, &found);
  EXPECT_FALSE(found);
  // "Home" exists and "Missing" does not, so the search stops at Home and hands that item back.
  EXPECT_EQ(PathOf(deepest, false, false), "Home");
  // With the prefix argument true, the path is a full one and the root folder is taken off its
  // front before the items are searched.
  std::u16string prefixed = WidePath(dir.path() + "/Home/Gateway1");
  EXPECT_TRUE(tree->SelectPath(prefixed.c_str(), true, Tree::kProfile));
  EXPECT_EQ(PathOf(tree->GetSelection(), false, false), "Home/Gateway1");
  // A full path outside the root yields no item at all, unlike a miss below the root, which yields
  // the deepest item reached.
  EXPECT_FALSE(tree->FindItemByPath(u"/elsewhere/x", Tree::kProfile, true, &found).IsOk());
}

TEST_F(FolderTreeTest, RenamingChecksTheNameKeepsTheFilesExtensionAndSortsAgain) {
  dir.write("a.qvn", "A");
  dir.write("c.QVN", "C");
  dir.write("m.qvn", "M");
  Open();
  // Has to exist before the first rename: the refused name raises a message box, which is recorded
  // here for the checks below.
  uitest::ScriptedMessageBoxes boxes;
  // Linux itself allows a colon in a file name, so the refusal can only come from the tree's own
  // check. Label and file must both stay as they were.
  TypeNewLabel(Find(u"a", Tree::kProfile), "a:b");
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, std::u16string(Tree::kInvalidNameText));
  EXPECT_EQ(boxes.calls()[0].style, MB_ICONHAND);
  EXPECT_EQ(boxes.calls()[0].caption, u"Address Book | QVN (Quorvane)");
  EXPECT_TRUE(Find(u"a", Tree::kProfile).IsOk());
  EXPECT_EQ(ReadWholeFile(dir.file("a.qvn")), "A");

  TypeNewLabel(Find(u"a", Tree::kProfile), "a");  // the same text: nothing
  // Still the one call from the refused name, so ending the editor with unchanged text raises no
  // message about a name already in use.
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_TRUE(Exists(dir.file("a.qvn")));

  TypeNewLabel(Find(u"a", Tree::kProfile), "z");
  EXPECT_EQ(ReadWholeFile(dir.file("z.qvn")), "A");
  EXPECT_FALSE(Exists(dir.file("a.qvn")));
  // The renamed item was first as "a" and is last as "z", so the label change has to be followed
  // by a new sort.
  EXPECT_EQ(Labels(tree->GetRootItem()), (std::vector<std::string>{"c", "m", "z"}));

  // A file with the extension in capitals keeps it.
  TypeNewLabel(Find(u"c", Tree::kProfile), "d");
  EXPECT_EQ(ReadWholeFile(dir.file("d.QVN")), "C");
  EXPECT_FALSE(Exists(dir.file("d.qvn")));
  EXPECT_EQ(PathOf(Find(u"d", Tree::kProfile), false, true), "d.QVN");
  // Only the letter case: renamed, label and file.
  TypeNewLabel(Find(u"m", Tree::kProfile), "M");
  EXPECT_EQ(ReadWholeFile(dir.file("M.qvn")), "M");
  EXPECT_TRUE(Find(u"M", Tree::kProfile).IsOk());
  // Find also accepts a label that differs in case, so it would succeed on an old "m" too.
  // Comparing the text is what proves the label changed.
  EXPECT_EQ(tree->GetItemText(Find(u"M", Tree::kProfile)), "M");
}

TEST_F(FolderTreeTest, NewFolderNewProfileAndCloneMakeUniqueNames) {
  dir.write("Work/Office.qvn", "office");
  dir.write("Old.QVN", "old");
  Open();
  wxTreeItemId root = tree->GetRootItem();
  ASSERT_TRUE(tree->NewFolder(root));
  EXPECT_TRUE(tree->GetEditControl());  // naming starts at once
  // Escape ends the naming but keeps the folder under its default name. That name is then taken,
  // which makes the second call choose "New Folder (1)".
  uitest::PressKey(WXK_ESCAPE);
  ASSERT_TRUE(tree->NewFolder(root));
  uitest::PressKey(WXK_ESCAPE);
  EXPECT_TRUE(Exists(dir.file("New Folder")));
  EXPECT_TRUE(Exists(dir.file("New Folder (1)")));
  EXPECT_EQ(Labels(root), (std::vector<std::string>{"New Folder", "New Folder (1)", "Work", "Old"}));

  // New Profile on a profile: in that profile's folder.
  tree->Expand(Find(u"Work", Tree::kFolder));
  IKwWideString full;
  wxTreeItemId made;
  // Passing somewhere to put the path tells NewProfile that the caller goes on with the new file,
  // so it selects the item without opening the label editor.
  ASSERT_TRUE(tree->NewProfile(Find(u"Work/Office", Tree::kProfile), &full, &made));
  EXPECT_EQ(NativePath(full.GetString()), dir.path() + "/Work/New Profile.qvn");
  EXPECT_TRUE(Exists(dir.file("Work/New Profile.qvn")));
  ASSERT_TRUE(made.IsOk());
  EXPECT_EQ(tree->GetSelection(), made);
  EXPECT_FALSE(tree->GetEditControl());  // an out path: no naming yet

  wxTreeItemId office = Find(u"Work/Office", Tree::kProfile);
  wxTreeItemId first = tree->CloneProfile(office);
  // Cloned from the same source again: "Office (1)" is taken by now, so the number goes up to 2
  // instead of giving "Office (1) (1)".
  wxTreeItemId second = tree->CloneProfile(office);
  ASSERT_TRUE(first.IsOk());
  ASSERT_TRUE(second.IsOk());
  EXPECT_EQ(tree->GetItemText(first), "Office (1)");
  EXPECT_EQ(tree->GetItemText(second), "Office (2)");
  EXPECT_EQ(ReadWholeFile(dir.file("Work/Office (2).qvn")), "office");
  EXPECT_EQ(tree->GetSelection(), second);
  // The source is read under its own name.
  wxTreeItemId copy = tree->CloneProfile(Find(u"Old", Tree::kProfile));
  ASSERT_TRUE(copy.IsOk());
  // The source is Old.QVN, but the copy gets the extension in the form set on the tree, .qvn.
  EXPECT_EQ(ReadWholeFile(dir.file("Old (1).qvn")), "old");
}

TEST_F(FolderTreeTest, DeleteAsksAndRemovesOnlyWhenAnswered) {
  dir.write("Gone.qvn", "");
  dir.write("Kept.qvn", "");
  Open();
  // The answers are used up in order: No for Kept, then Yes for Gone. DeleteSelected works on the
  // selection, so each call needs its SelectItem first.
  uitest::ScriptedMessageBoxes boxes({IDNO, IDYES});
  tree->SelectItem(Find(u"Kept", Tree::kProfile));
  EXPECT_FALSE(tree->DeleteSelected());
  EXPECT_TRUE(Exists(dir.file("Kept.qvn")));
  EXPECT_TRUE(Find(u"Kept", Tree::kProfile).IsOk());
  tree->SelectItem(Find(u"Gone", Tree::kProfile));
  EXPECT_TRUE(tree->DeleteSelected());
  EXPECT_FALSE(Exists(dir.file("Gone.qvn")));
  EXPECT_FALSE(Find(u"Gone", Tree::kProfile).IsOk());
  // One question for each delete, the refused one included.
  EXPECT_EQ(boxes.calls().size(), 2u);
}

TEST_F(FolderTreeTest, RefreshKeepsTheSelectionOrTheDeepestFolderLeft) {
  dir.write("Work/Deep/Office.qvn", "");
  Open();
  ASSERT_TRUE(tree->SelectPath(u"Work/Deep/Office", false, Tree::kProfile));
  // Written behind the tree's back, so only reading the disk again can make it appear.
  dir.write("Work/Deep/Another.qvn", "");
  tree->RefreshTree(true);
  EXPECT_EQ(PathOf(tree->GetSelection(), false, false), "Work/Deep/Office");
  EXPECT_TRUE(Find(u"Work/Deep/Another", Tree::kProfile).IsOk());
  unlink(dir.file("Work/Deep/Office.qvn").c_str());
  // The first rmdir fails because Another.qvn is still in Deep. unlink then returns 0, which
  // counts as false, so the chain goes on to the second rmdir, and that one succeeds.
  rmdir(dir.file("Work/Deep").c_str()) == 0 || unlink(dir.file("Work/Deep/Another.qvn").c_str()) ||
      rmdir(dir.file("Work/Deep").c_str());
  tree->RefreshTree(true);
  // Of the selected path Work/Deep/Office the last two parts are gone, so the selection climbs to
  // Work.
  EXPECT_EQ(PathOf(tree->GetSelection(), false, false), "Work");
}

TEST_F(FolderTreeTest, DropsMoveIntoTheTargetsFolderAndNeverAFolderIntoItself) {
  dir.write("Home/Gateway1.qvn", "g");
  dir.write("Work/Office.qvn", "o");
  dir.write("Work/Sub/Deep.qvn", "d");
  Open();
  tree->ExpandAll();
  uitest::ScriptedMessageBoxes boxes;
  // Onto a profile of another folder: into that folder.
  EXPECT_TRUE(tree->DropOn(Find(u"Home/Gateway1", Tree::kProfile), Find(u"Work/Office", Tree::kProfile)));
  EXPECT_EQ(ReadWholeFile(dir.file("Work/Gateway1.qvn")), "g");
  EXPECT_EQ(ReadWholeFile(dir.file("Work/Office.qvn")), "o");
  EXPECT_FALSE(Exists(dir.file("Home/Gateway1.qvn")));
  // The selection follows the moved profile to its new place.
  EXPECT_EQ(PathOf(tree->GetSelection(), false, false), "Work/Gateway1");
  tree->ExpandAll();
  // Into its own folder, the root anywhere, a folder into itself or its
  // sub-folder: nothing, on disk or in the tree.
  EXPECT_FALSE(tree->DropOn(Find(u"Work/Office", Tree::kProfile), Find(u"Work", Tree::kFolder)));
  EXPECT_FALSE(tree->DropOn(tree->GetRootItem(), Find(u"Home", Tree::kFolder)));
  EXPECT_FALSE(tree->DropOn(Find(u"Work", Tree::kFolder), Find(u"Work", Tree::kFolder)));
  EXPECT_FALSE(tree->DropOn(Find(u"Work", Tree::kFolder), Find(u"Work/Sub", Tree::kFolder)));
  // The profile Deep stands for its folder Work/Sub, which lies inside Work, so this is the same
  // refusal as the one before, reached through a profile.
  EXPECT_FALSE(tree->DropOn(Find(u"Work", Tree::kFolder), Find(u"Work/Sub/Deep", Tree::kProfile)));
  // Refused drops are silent.
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(ReadWholeFile(dir.file("Work/Sub/Deep.qvn")), "d");
  EXPECT_TRUE(Find(u"Work/Sub/Deep", Tree::kProfile).IsOk());
  // A folder into another: moved with its content.
  EXPECT_TRUE(tree->DropOn(Find(u"Work/Sub", Tree::kFolder), Find(u"Home", Tree::kFolder)));
  EXPECT_EQ(ReadWholeFile(dir.file("Home/Sub/Deep.qvn")), "d");
}

TEST_F(FolderTreeTest, DraggingAProfileWithTheMouseMovesIt) {
  dir.write("Home/Gateway1.qvn", "g");
  dir.write("Work/Office.qvn", "o");
  Open();
  tree->ExpandAll();
  uitest::Pump(100);
  wxRect from, to;
  // GetBoundingRect fails for an item that is not visible, so the folders are expanded and the
  // events run first. The last argument asks for the label alone, which makes a point 5 pixels in
  // lie on the text.
  ASSERT_TRUE(tree->GetBoundingRect(Find(u"Home/Gateway1", Tree::kProfile), from, true));
  ASSERT_TRUE(tree->GetBoundingRect(Find(u"Work", Tree::kFolder), to, true));
  wxUIActionSimulator sim;
  sim.MouseMove(tree->ClientToScreen(from.GetPosition() + wxPoint(5, from.height / 2)));
  uitest::Pump(50);
  sim.MouseDown();
  uitest::Pump(50);
  // A drag begins only once the pointer has moved some way with the button down, so the path is
  // cut into ten moves with events run after each, instead of one jump.
  for (int step = 1; step <= 10; ++step) {
    wxPoint a = from.GetPosition() + wxPoint(5, from.height / 2), b = to.GetPosition() + wxPoint(5, to.height / 2);
    // Multiplied before dividing, since these are whole numbers: for a distance of 40 the steps
    // are 4, 8 and so on to 40, ending exactly on the target.
    sim.MouseMove(tree->ClientToScreen(a + (b - a) * step / 10));
    uitest::Pump(30);
  }
  sim.MouseUp();
  // The move happens while events are handled after the button is released, so the file is waited
  // for, not checked at once.
  EXPECT_TRUE(uitest::PumpUntil([&] { return Exists(dir.file("Work/Gateway1.qvn")); }, 3000));
  EXPECT_FALSE(Exists(dir.file("Home/Gateway1.qvn")));
  EXPECT_EQ(PathOf(tree->GetSelection(), false, false), "Work/Gateway1");
}

TEST_F(FolderTreeTest, ADragNearTheBottomEdgeScrollsTheTreeAndADropOnNothingMovesNothing) {
  // Numbers from 100 to 159 all have three digits, so sorting by name is also sorting by number
  // and "Gateway 100" is the first row.
  for (int i = 0; i < 60; ++i) dir.write("Gateway " + std::to_string(100 + i) + ".qvn", "");
  Open();
  // Small enough that 60 rows do not fit, without which there would be nothing to scroll.
  frame->SetClientSize(320, 200);
  tree->SetSize(frame->GetClientSize());
  uitest::Pump(100);
  ASSERT_TRUE(tree->HasScrollbar(wxVERTICAL));
  wxRect first;
  ASSERT_TRUE(tree->GetBoundingRect(Find(u"Gateway 100", Tree::kProfile), first, true));
  wxUIActionSimulator sim;
  wxPoint at = first.GetPosition() + wxPoint(5, first.height / 2);
  sim.MouseMove(tree->ClientToScreen(at));
  uitest::Pump(50);
  sim.MouseDown();
  uitest::Pump(50);
  // Three pixels above the bottom edge, straight below the starting point.
  wxPoint edge(at.x, tree->GetClientSize().y - 3);
  for (int step = 1; step <= 8; ++step) {
    sim.MouseMove(tree->ClientToScreen(at + (edge - at) * step / 8));
    uitest::Pump(30);
  }
  // The pointer rests here while events run, so the scrolling has to carry on without further
  // mouse moves.
  EXPECT_TRUE(uitest::PumpUntil([&] { return tree->GetViewStart().y > 2; }, 3000));
  // Off every item (the empty area right of the labels): no target.
  sim.MouseMove(tree->ClientToScreen(wxPoint(tree->GetClientSize().x - 25, tree->GetClientSize().y / 2)));
  uitest::Pump(100);
  sim.MouseUp();
  uitest::Pump(100);
  EXPECT_TRUE(Exists(dir.file("Gateway 100.qvn")));
  // Together with the check before it, this shows that nothing was moved, added or lost.
  EXPECT_EQ(test::EntriesIn(dir.path()), 60);
}

}  // namespace
}  // namespace qvn
