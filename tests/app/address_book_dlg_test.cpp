// The address book on a real display: the tree of the profiles folder, the
// tool bar's states per selection, what it gives back, New with the editor
// saved or cancelled, the keys (none of them act during a label edit), and
// an item whose file went away behind its back.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/address_book_dlg.h"
#include "app/model/address_book_commands.h"
#include "dialog_owner.h"
#include "foundation/app_settings.h"
#include "platform/file_system.h"
#include "platform/message_box_flags.h"
#include "support/temp_dir.h"
#include "ui/folder_tree.h"
#include "ui/static_toolbar.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using test::TempDir;
using uitest::Capture;
using uitest::ClickButton;
using uitest::PressKey;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::RunModal;
using uitest::WhenModalShown;

namespace fs = std::filesystem;

const char kProfile[] =
    "<QuorvaneProfile><Local><PortMap/></Local><Remote Address=\"gw\"><SSH/></Remote></QuorvaneProfile>";

class AddressBook : public test::DialogHomeTest {
 protected:
  void SetUp() override {
    test::DialogHomeTest::SetUp();
    IKwWideString root;
    settings_.GetFolderPath(root, kProfilesFolderKind);
    root_ = NativePath(root.GetString());
    for (const char* name : {"Work/Office.qvn", "Work/Lab.qvn", "Home.qvn"}) Write(name);
    fs::create_directories(root_ + "/Empty");
  }
  void Write(const std::string& relative) {
    fs::create_directories(fs::path(root_ + "/" + relative).parent_path());
    FILE* f = std::fopen((root_ + "/" + relative).c_str(), "w");
    std::fputs(kProfile, f);
    std::fclose(f);
  }
  // The tool bar's states and the Select button, in the Part's order.
  static std::vector<bool> States(CAddrBookDlg& d) {
    std::vector<bool> out;
    for (int id : {kCmdStartProfile, kCmdNewProfile, kCmdEditProfile, kCmdRename, kCmdCloneProfile, kCmdDelete,
                   kCmdNewFolder, kCmdRefresh})
      out.push_back(d.toolBar()->GetToolEnabled(id));
    out.push_back(d.FindWindow(1)->IsEnabled());
    return out;
  }
  wxTreeItemId Select(CAddrBookDlg& d, const char16_t* path, int kind) {
    bool found = false;
    wxTreeItemId item = d.tree()->FindItemByPath(path, kind, false, &found);
    EXPECT_TRUE(found);
    d.tree()->SelectItem(item);
    Pump();
    return item;
  }

  std::string root_;
};

}  // namespace

TEST_F(AddressBook, OpensOnTheProfileAndGivesItBack) {
  IKwWideString profile(u"Work/Office");
  CAddrBookDlg dlg(owner_);
  dlg.SetProfileText(&profile);
  int result = RunModal(dlg, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "QVN | Quorvane");  // the main window's title
    EXPECT_EQ(d.GetSize(), wxSize(300, 400));
    EXPECT_EQ(d.FindWindow(1)->GetLabel(), "Select");
    EXPECT_FALSE(d.FindWindow(2)->IsShown());
    EXPECT_EQ(dlg.tree()->GetId(), kProfileTreeId);
    EXPECT_EQ(dlg.toolBar()->GetToolCount(), 10u);  // eight commands, two separators
    EXPECT_EQ(dlg.tree()->GetItemText(dlg.tree()->GetSelection()), "Office");
    EXPECT_EQ(States(dlg), std::vector<bool>(9, true));
    EXPECT_TRUE(dlg.tree()->HasFocus());
    Capture(&d, "address_book");

    // The state table, per kind of selection.
    dlg.tree()->SelectItem(dlg.tree()->GetRootItem());
    Pump();
    EXPECT_EQ(States(dlg), (std::vector<bool>{false, true, false, false, false, false, true, true, false}));
    Select(dlg, u"Work", kTreeItemFolder);
    EXPECT_EQ(States(dlg), (std::vector<bool>{false, true, false, true, false, true, true, true, false}));
    // F10 brings the focus back to the tree.
    d.FindWindow(1)->SetFocus();
    Pump();
    PressKey(WXK_F10);
    EXPECT_TRUE(PumpUntil([&] { return dlg.tree()->HasFocus(); }));
    // Enter on a folder does nothing; on a profile it is Select.
    PressKey(WXK_RETURN);
    Pump();
    EXPECT_TRUE(d.IsModal());
    Select(dlg, u"Work/Lab", kTreeItemProfile);
    PressKey(WXK_RETURN);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::u16string(profile.GetString()), u"Work/Lab");

  // Escape closes with no choice, though Cancel is hidden.
  IKwWideString kept(u"Home");
  CAddrBookDlg escape(owner_);
  escape.SetProfileText(&kept);
  EXPECT_EQ(RunModal(escape, [](wxDialog&) { PressKey(WXK_ESCAPE); }), 2);
  EXPECT_EQ(std::u16string(kept.GetString()), u"Home");

  // A profile that is gone leaves the deepest folder of its path selected.
  IKwWideString gone(u"Work/Retired");
  CAddrBookDlg missing(owner_);
  missing.SetProfileText(&gone);
  RunModal(missing, [&](wxDialog&) {
    EXPECT_EQ(missing.tree()->GetItemText(missing.tree()->GetSelection()), "Work");
    EXPECT_FALSE(missing.FindWindow(1)->IsEnabled());
    PressKey(WXK_ESCAPE);
  });
}

TEST_F(AddressBook, DoubleClicksStartAProfileAndToggleAFolder) {
  IKwWideString profile;
  CAddrBookDlg dlg(owner_);
  dlg.SetProfileText(&profile);
  int result = RunModal(dlg, [&](wxDialog&) {
    IKwFolderTreeCtrlEx* tree = dlg.tree();
    wxTreeItemId work = Select(dlg, u"Work", kTreeItemFolder);
    bool open = tree->IsExpanded(work);
    wxRect rect;
    tree->GetBoundingRect(work, rect, true);
    uitest::DoubleClickAt(tree->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
    EXPECT_TRUE(PumpUntil([&] { return tree->IsExpanded(work) != open; }));
    tree->Expand(work);
    Pump();
    wxTreeItemId office = Select(dlg, u"Work/Office", kTreeItemProfile);
    tree->GetBoundingRect(office, rect, true);
    uitest::DoubleClickAt(tree->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2)));
  });
  EXPECT_EQ(result, kCmdStartProfile);
  EXPECT_EQ(std::u16string(profile.GetString()), u"Work/Office");
}

TEST_F(AddressBook, NewOpensTheEditorAndCancelLeavesNoFileBehind) {
  IKwWideString profile;
  CAddrBookDlg dlg(owner_);
  dlg.SetProfileText(&profile);
  RunModal(dlg, [&](wxDialog& d) {
    Select(dlg, u"Work", kTreeItemFolder);
    WhenModalShown([](wxDialog& editor) {
      EXPECT_EQ(editor.GetTitle(), "New Profile | Edit");
      PressKey(WXK_ESCAPE);
    });
    dlg.RunCommand(kCmdNewProfile);
    EXPECT_FALSE(fs::exists(root_ + "/Work/New Profile.qvn"));
    bool found = true;
    dlg.tree()->FindItemByPath(u"Work/New Profile", kTreeItemProfile, false, &found);
    EXPECT_FALSE(found);

    // Saved: the new profile waits in rename mode for its name.
    EXPECT_EQ(dlg.tree()->GetItemText(dlg.tree()->GetSelection()), "Work");  // its folder again
    WhenModalShown([](wxDialog& editor) { ClickButton(editor, 1); });
    dlg.RunCommand(kCmdNewProfile);
    EXPECT_TRUE(fs::exists(root_ + "/Work/New Profile.qvn"));
    ASSERT_TRUE(PumpUntil([&] { return dlg.tree()->GetEditControl() != nullptr; }));
    // Keys of the address book do nothing while the name is typed.
    Capture(&d, "address_book_rename");
    dlg.tree()->GetEditControl()->SelectAll();
    uitest::TypeText("Gateway");
    PressKey(WXK_DELETE);
    PressKey(WXK_F5);
    PressKey(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(root_ + "/Work/Gateway.qvn"); }));
    EXPECT_TRUE(d.IsModal());
    PressKey(WXK_ESCAPE);
  });
  EXPECT_FALSE(fs::exists(root_ + "/Work/New Profile.qvn"));
  EXPECT_TRUE(fs::exists(root_ + "/Work/Office.qvn"));
}

TEST_F(AddressBook, DeleteAsksAndItemsWhoseFilesWentAwayAreNotActedOn) {
  IKwWideString profile(u"Home");
  CAddrBookDlg dlg(owner_);
  dlg.SetProfileText(&profile);
  uitest::ScriptedMessageBoxes boxes({IDYES});
  int result = RunModal(dlg, [&](wxDialog& d) {
    // The root cannot be deleted.
    dlg.tree()->SelectItem(dlg.tree()->GetRootItem());
    Pump();
    PressKey(WXK_DELETE);
    Pump();
    EXPECT_TRUE(boxes.calls().empty());
    // A folder is, with its content, after the question.
    Select(dlg, u"Empty", kTreeItemFolder);
    PressKey(WXK_DELETE);
    EXPECT_TRUE(PumpUntil([&] { return !fs::exists(root_ + "/Empty"); }));
    EXPECT_EQ(boxes.calls().size(), 1u);

    // The file of the selected profile goes away behind the tree's back:
    // Edit opens nothing and the tree shows the disk again.
    Select(dlg, u"Work/Lab", kTreeItemProfile);
    fs::remove(root_ + "/Work/Lab.qvn");
    dlg.RunCommand(kCmdEditProfile);
    Pump();
    EXPECT_EQ(uitest::FindModalDialog(), &d);
    EXPECT_EQ(dlg.tree()->GetItemText(dlg.tree()->GetSelection()), "Work");
    EXPECT_FALSE(d.FindWindow(1)->IsEnabled());
    EXPECT_FALSE(fs::exists(root_ + "/Work/Lab.qvn"));  // not made again by an editor
    // And Start gives nothing back for it.
    Select(dlg, u"Work/Office", kTreeItemProfile);
    fs::remove(root_ + "/Work/Office.qvn");
    PressKey(WXK_F7);
    Pump();
    EXPECT_TRUE(d.IsModal());

    // A folder that went away: New cannot make a file there.
    Select(dlg, u"Work", kTreeItemFolder);
    fs::remove_all(root_ + "/Work");
    dlg.RunCommand(kCmdNewFolder);
    EXPECT_EQ(boxes.calls().size(), 2u);
    PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(std::u16string(profile.GetString()), u"Home");
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[1].text,
            u"Failed to create or write to file!\n\nPlease check available storage space  \nand disk access permissions.");
  EXPECT_EQ(boxes.calls()[1].caption, u"QVN | Quorvane");
}

}  // namespace qvn
