// The profile editor on a real display: its panes, grid and list, loading a
// profile, the port list's commands and questions, the algorithm lists'
// button, Save and its failures, and the keys.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/grid_item_ids.h"
#include "app/ordered_item_list_dlg.h"
#include "app/port_list_view.h"
#include "app/profile_editor_dlg.h"
#include "dialog_owner.h"
#include "foundation/app_settings.h"
#include "foundation/xml_file.h"
#include "platform/file_system.h"
#include "platform/message_box_flags.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/settings/session_profile_reader.h"
#include "support/temp_dir.h"
#include "ui/dialog_splitter.h"
#include "ui/property_grid_items.h"
#include "ui/static_toolbar.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using uitest::Capture;
using uitest::ClickButton;
using uitest::PressKey;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::RunModal;
using uitest::WhenModalShown;

// Reads from the source tree, so tests work on a copy written to a temporary folder and the
// fixture itself is not changed by a save.
std::string Fixture(const std::string& name) {
  return ReadWholeFile(std::string(QVN_SOURCE_DIR) + "/tests/app_model/profiles/" + name);
}

// Joins the two columns of each row with a space, so port 8080 to intranet:80 reads "8080
// intranet:80" and a whole list can be compared in one check.
std::vector<std::string> Rows(wxListCtrl* list) {
  std::vector<std::string> out;
  for (long i = 0; i < list->GetItemCount(); ++i)
    out.push_back(list->GetItemText(i, 0).utf8_string() + " " + list->GetItemText(i, 1).utf8_string());
  return out;
}

// The key folder is found through the test's home.
class ProfileEditorDialog : public test::DialogHomeTest {
 protected:
  wxPGProperty* Item(CAddrBookItemEditDlg& d, int id) { return FindPropertyGridItem(d.gridPane()->grid(), id); }
  TempDir dir_;
};

}  // namespace

// Opens a complete profile and checks what each pane shows before any edit, then leaves with
// Escape and compares the file with the fixture.
TEST_F(ProfileEditorDialog, OpensAProfileInItsTwoPanes) {
  // The name has a dot inside and an upper-case extension: the title must lose ".QVN" but keep
  // "My.Gateway" whole.
  std::string path = dir_.write("My.Gateway.QVN", Fixture("full.qvn"));
  CAddrBookItemEditDlg dlg(owner_);
  dlg.SetProfilePath(WidePath(path));
  int result = RunModal(dlg, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "My.Gateway | Edit");
    EXPECT_EQ(d.GetSize(), wxSize(570, 450));
    EXPECT_EQ(d.FindWindow(1)->GetLabel(), "Save");
    EXPECT_EQ(d.FindWindow(2)->GetLabel(), "Cancel");
    EXPECT_TRUE(dlg.splitter()->IsSplit());
    EXPECT_EQ(dlg.splitter()->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(dlg.splitter()->GetSashPosition(), 330);
    EXPECT_EQ(dlg.splitter()->barWidth(), 8);
    EXPECT_FALSE(dlg.splitter()->HasFlag(wxSP_LIVE_UPDATE));  // the bar moves as an outline

    wxPropertyGrid* grid = dlg.gridPane()->grid();
    int items = 0;
    for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) ++items;
    EXPECT_EQ(items, 27);  // the 31 rows less the four climbs
    for (int id : {kItemLocalAccessPoint, kItemLocalOptions, kItemRemoteGateway, kItemSsh, kItemRemoteOptions,
                   kItemKeepAlive, kItemAutoLogin, kItemAutoLoginUser, kItemAutoLoginPassword})
      EXPECT_TRUE(Item(dlg, id)->IsExpanded()) << id;
    EXPECT_EQ(Item(dlg, kItemBindAddress)->GetValueAsString(), "10.1.2.3");
    EXPECT_EQ(Item(dlg, kItemGatewayAddress)->GetValueAsString(), "alice@gw.example.net");
    EXPECT_EQ(Item(dlg, kItemGatewayPort)->GetValue().GetLong(), 2222);
    // The save test below reads this fixture's password as nine characters in 13 UTF-8 bytes. The
    // nine stars match the characters, not the bytes.
    EXPECT_EQ(Item(dlg, kItemAutoLoginPasswordSend)->GetValueAsString(), "*********");  // masked on screen

    CAddrBookItemEdit_PortListView* ports = dlg.portPane();
    EXPECT_EQ(ports->list()->GetId(), kPortListId);
    EXPECT_EQ(Rows(ports->list()), (std::vector<std::string>{"1080 Dynamic (SOCKS 4/5)", "8080 intranet:80"}));
    wxListItem column;
    // GetColumn fills in just the fields named by the mask, so without this the text would stay
    // empty.
    column.SetMask(wxLIST_MASK_TEXT);
    ports->list()->GetColumn(1, column);
    EXPECT_EQ(column.GetText(), "Destination Host");
    IKwStaticToolBar* bar = ports->toolBar();
    EXPECT_TRUE(bar->GetToolEnabled(kCmdAddPort));
    EXPECT_FALSE(bar->GetToolEnabled(kCmdEditPort));  // nothing selected
    EXPECT_FALSE(bar->GetToolEnabled(kCmdRemoveSelectedPorts));
    // Remove All depends on the list having rows, not on a selection, so it is enabled while the
    // two commands above are not.
    EXPECT_TRUE(bar->GetToolEnabled(kCmdRemoveAllPorts));
    Capture(&d, "profile_editor");
    PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(result, 2);
  // Compares the whole content, so even a rewrite with equal values but different formatting would
  // fail.
  EXPECT_EQ(ReadWholeFile(path), Fixture("full.qvn"));  // Cancel writes nothing
}

}  // namespace qvn

namespace qvn {
namespace {

// Queues the tool's command instead of handling it on the spot. The commands open modal windows,
// and a direct call would not return until they closed. AddPendingEvent stores a copy of the
// event, so the local one may go out of scope.
void PressTool(wxAuiToolBar* bar, int id) {
  wxCommandEvent press(wxEVT_TOOL, id);
  press.SetEventObject(bar);
  bar->GetEventHandler()->AddPendingEvent(press);
}

// Reads one attribute from a saved profile and tells the failures apart: "(no element)" when the
// path is not found, "(absent)" when the element lacks the attribute, and an empty string when the
// attribute is there without text.
std::u16string Attribute(const std::string& path, const char16_t* element, const char16_t* name) {
  IKwXmlNode* doc = nullptr;
  LoadXmlFile(doc, WidePath(path).c_str());
  IKwXmlNode* e = IKwXmlNode::FindPath(doc, element, nullptr, false);
  const char16_t* v = e ? e->GetAttribute(name, u"(absent)") : u"(no element)";
  // Copied before the document is freed, because the pointer may refer to text inside it.
  std::u16string out = v ? v : u"";
  FreeXmlDocument(doc);
  return out;
}

}  // namespace

// Takes the port list through add, edit and remove, saves, and then reads the file with the
// session's own reader, so it checks what a connection would use and not just what the list shows.
TEST_F(ProfileEditorDialog, PortListCommandsAskBeforeRemovingAndSaveWritesTheRows) {
  std::string path = dir_.write("p.qvn", Fixture("full.qvn"));
  CAddrBookItemEditDlg dlg(owner_);
  dlg.SetProfilePath(WidePath(path));
  // Answers in order: the first Remove Selected gets No, the second Yes.
  uitest::ScriptedMessageBoxes boxes({IDNO, IDYES});
  int result = RunModal(dlg, [&](wxDialog& d) {
    CAddrBookItemEdit_PortListView* pane = dlg.portPane();
    wxListCtrl* list = pane->list();
    IKwStaticToolBar* bar = pane->toolBar();
    // Add a static mapping through the port dialog.
    WhenModalShown([&](wxDialog& add) {
      EXPECT_EQ(add.GetTitle(), "Add");
      // The callback receives a plain wxDialog, so the grid is looked up by its window id and
      // cast; a wrong window gives null.
      wxPropertyGrid* grid = dynamic_cast<wxPropertyGrid*>(add.FindWindow(100));
      ASSERT_NE(grid, nullptr);
      grid->ChangePropertyValue(FindPropertyGridItem(grid, kItemLocalPort), wxVariant(3389L));
      grid->ChangePropertyValue(FindPropertyGridItem(grid, kItemDestinationAddress), wxVariant("desk"));
      grid->ChangePropertyValue(FindPropertyGridItem(grid, kItemDestinationPort), wxVariant(3389L));
      ClickButton(add, 1);
    });
    // Pressed after the callback is registered, so that the callback is waiting when the Add
    // dialog appears.
    PressTool(bar, kCmdAddPort);
    EXPECT_TRUE(PumpUntil([&] { return list->GetItemCount() == 3; }));
    // The new row goes to its place by port number, 1080, 3389, 8080, and not to the end.
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"1080 Dynamic (SOCKS 4/5)", "3389 desk:3389", "8080 intranet:80"}));
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);  // the new row, alone
    EXPECT_TRUE(bar->GetToolEnabled(kCmdEditPort));

    // A double click on a row edits it.
    WhenModalShown([&](wxDialog& edit) {
      EXPECT_EQ(edit.GetTitle(), "Edit");
      wxPropertyGrid* grid = dynamic_cast<wxPropertyGrid*>(edit.FindWindow(100));
      EXPECT_EQ(FindPropertyGridItem(grid, kItemDestinationAddress)->GetValueAsString(), "intranet");
      grid->ChangePropertyValue(FindPropertyGridItem(grid, kItemDestinationAddress), wxVariant("wiki"));
      // The value was set without opening a text editor, so Enter confirms the dialog.
      PressKey(WXK_RETURN);
    });
    wxRect rect;
    // Row 2 is the 8080 mapping, now that 3389 has been put in before it.
    list->GetItemRect(2, rect);
    uitest::DoubleClickAt(list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    EXPECT_TRUE(PumpUntil([&] { return Rows(list).back() == "8080 wiki:80"; }));

    // Remove Selected asks; No keeps the row, Yes removes it.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The double click left row 2 selected. Clearing it leaves the 1080 row as the one to remove,
    // which the mappings read back below confirm.
    list->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    Pump();
    PressTool(bar, kCmdRemoveSelectedPorts);
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 1; }));
    // The count is still 3 after the No, so the next press starts from the same selection.
    EXPECT_EQ(list->GetItemCount(), 3);
    PressTool(bar, kCmdRemoveSelectedPorts);
    EXPECT_TRUE(PumpUntil([&] { return list->GetItemCount() == 2; }));
    // The selected row is gone and no other takes over the selection, so the command switches off.
    EXPECT_FALSE(bar->GetToolEnabled(kCmdRemoveSelectedPorts));
    ClickButton(d, 1);
  });
  EXPECT_EQ(result, 1);
  // Exactly two questions: adding, editing and saving asked nothing.
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text, u"Remove selected item(s)?");
  EXPECT_EQ(boxes.calls()[0].caption, u"p | Edit");
  EXPECT_EQ(boxes.calls()[0].style, uint32_t(MB_YESNO | MB_ICONEXCLAMATION));

  // What the session reads from the saved file.
  IKwGatewaySession session;
  // Reads into a fresh session, so nothing left over from the dialog can make the checks pass.
  ASSERT_TRUE(ReadSessionProfile(IKwProfileDisplay{}, session, WidePath(path).c_str()));
  std::vector<std::string> mappings;
  // A dynamic mapping has no destination host, and the null is replaced by a word before the
  // string is built.
  for (IKwPortMapping* m = session.localMappings.first; m; m = m->next)
    mappings.push_back(std::to_string(m->localPort) + ">" + (m->destinationHost ? m->destinationHost : "dynamic") +
                       ":" + std::to_string(m->destinationPort));
  // The 1080 row was removed, 3389 was added and 8080 now leads to wiki, so the file holds the
  // result of all three steps.
  EXPECT_EQ(mappings, (std::vector<std::string>{"3389>desk:3389", "8080>wiki:80"}));
  // The password was not edited and must survive the save; it is spelled out as UTF-8 bytes, so
  // the check does not depend on how this source is encoded.
  EXPECT_EQ(std::string(session.settings.connectionParams.password.GetString()), "p\xC3\xA4ssw\xC3\xB6rd\xE2\x82\xAC");
}

// Changes the authentication methods through the order dialog. Without "publickey" in the list the
// key file item no longer applies, so it must turn read-only and show "(Not Used)", while the file
// gets an empty value and not that text.
TEST_F(ProfileEditorDialog, TheListButtonOpensTheOrderDialogAndItsResultRunsTheKeyFileRule) {
  std::string path = dir_.write("p.qvn", Fixture("full.qvn"));
  CAddrBookItemEditDlg dlg(owner_);
  dlg.SetProfilePath(WidePath(path));
  std::string orderTitle;
  int result = RunModal(dlg, [&](wxDialog& d) {
    wxPropertyGrid* grid = dlg.gridPane()->grid();
    // Press the methods item's "..." button: the order dialog; uncheck
    // "publickey" (its first row) and confirm.
    WhenModalShown([&](wxDialog& order) {
      // Kept in a variable of the test, because the order dialog is gone when the title is
      // checked.
      orderTitle = order.GetTitle().utf8_string();
      auto* list = dynamic_cast<wxListCtrl*>(order.FindWindow(kOrderListId));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetItemText(0), "publickey");
      list->CheckItem(0, false);
      // Lets the list handle the unchecking before OK collects the result.
      Pump();
      ClickButton(order, 1);
    });
    grid->SelectProperty(Item(dlg, kItemUserAuthMethods), true);
    // The "..." button is the editor's secondary control and exists while the item is selected;
    // the click below needs its position on the screen.
    ASSERT_TRUE(PumpUntil([&] { return grid->GetEditorControlSecondary() != nullptr; }));
    uitest::ClickAt(uitest::CentreOf(grid->GetEditorControlSecondary()));
    // Waits for the order dialog's result to come back; the key file checks below rely on it
    // having been applied.
    EXPECT_TRUE(PumpUntil([&] { return Item(dlg, kItemUserAuthMethods)->GetValueAsString() == "password"; }));
    EXPECT_EQ(Item(dlg, kItemPublicKeyFile)->GetValueAsString(), "(Not Used)");
    EXPECT_TRUE(Item(dlg, kItemPublicKeyFile)->HasFlag(wxPG_PROP_READONLY));
    EXPECT_EQ(Item(dlg, kItemHostBasedKeyFile)->GetValueAsString(), "(Not Used)");
    ClickButton(d, 1);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(orderTitle, "User Auth. Methods | SSH");
  EXPECT_EQ(Attribute(path, u"QuorvaneProfile/Remote/SSH/UserAuth", u"Methods"), u"password");
  // Attribute would return "(absent)" if the attribute were missing, so this also shows that it is
  // written, with no text.
  EXPECT_EQ(Attribute(path, u"QuorvaneProfile/Remote/SSH/UserAuth", u"KeyFile_publickey"), u"");  // its default
}

// Puts two key pairs in the key folder, picks one from the item's list, edits the address by
// keyboard and saves with Enter. The saved file proves both edits, so the dialog's result code is
// not looked at.
TEST_F(ProfileEditorDialog, KeyFileChoicesComeFromTheKeyFolderWhenTheItemIsPicked) {
  IKwWideString keys;
  settings_.GetFolderPath(keys, kKeysFolderKind);
  std::string folder = NativePath(keys.GetString());
  for (const char* name : {"id_work", "id_work.pub", "Alpha", "Alpha.pub"}) {
    std::string file = folder + "/" + name;
    // The files are left empty, as the list is expected to depend on their names alone.
    FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  std::string path = dir_.write("p.qvn", Fixture("minimal.qvn"));
  CAddrBookItemEditDlg dlg(owner_);
  dlg.SetProfilePath(WidePath(path));
  RunModal(dlg, [&](wxDialog& d) {
    wxPropertyGrid* grid = dlg.gridPane()->grid();
    // Picked by a click, as the user picks it (which is when it is filled),
    // once its category is open.
    grid->Expand(Item(dlg, kItemKeyFiles));
    Pump();
    // GetPropertyRect takes a first and a last item; giving the same one twice yields that single
    // row, in grid coordinates.
    wxRect rect = grid->GetPropertyRect(Item(dlg, kItemPublicKeyFile), Item(dlg, kItemPublicKeyFile));
    uitest::ClickAt(grid->ClientToScreen(wxPoint(rect.x + 120, rect.y + rect.height / 2)));
    // If the selection fails, the rectangle is printed, which shows whether the click fell outside
    // the row.
    EXPECT_TRUE(PumpUntil([&] { return grid->GetSelection() == Item(dlg, kItemPublicKeyFile); }))
        << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    Capture(&d, "profile_editor_key_pick");
    Pump();
    const wxPGChoices& choices = Item(dlg, kItemPublicKeyFile)->GetChoices();
    std::vector<std::string> labels;
    for (unsigned i = 0; i < choices.GetCount(); ++i) labels.push_back(choices.GetLabel(i).utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"<none>", "Alpha", "id_work"}));
    EXPECT_EQ(Item(dlg, kItemPublicKeyFile)->GetValueAsString(), "<none>");
    grid->ChangePropertyValue(Item(dlg, kItemPublicKeyFile), wxVariant(2L));
    // Enter in a grid editor commits the edit; the dialog stays.
    grid->SelectProperty(Item(dlg, kItemGatewayAddress), true);
    ASSERT_TRUE(PumpUntil([&] { return grid->GetEditorControl() != nullptr; }));
    grid->GetEditorControl()->SetFocus();
    Pump();
    // Moves the caret behind the existing text and drops any selection, so the typing is added to
    // the address and does not replace it.
    PressKey(WXK_END);
    uitest::TypeText(".example");
    PressKey(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return Item(dlg, kItemGatewayAddress)->GetValueAsString() == "gw.example.net.example"; }));
    // The same key closes the dialog a few steps later; what differs is whether a grid editor has
    // the focus.
    EXPECT_TRUE(d.IsModal());
    // Outside an edit, Enter is Save.
    dlg.portPane()->list()->SetFocus();
    Pump();
    PressKey(WXK_RETURN);
  });
  EXPECT_EQ(Attribute(path, u"QuorvaneProfile/Remote/SSH/UserAuth", u"KeyFile_publickey"), u"id_work");
  EXPECT_EQ(Attribute(path, u"QuorvaneProfile/Remote", u"Address"), u"gw.example.net.example");
}

// Covers two failures in turn: a profile that was loaded but cannot be written, and a path that
// could not be read in the first place. Both times Save must leave the dialog open with a message.
TEST_F(ProfileEditorDialog, AFailedSaveKeepsTheDialogOpenAndAnUnreadableFileIsNotWrittenOver) {
  // The profile's folder goes away while the editor is open: Save fails.
  std::string folder = dir_.path() + "/gone";
  std::filesystem::create_directory(folder);
  std::string path = folder + "/p.qvn";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(Fixture("minimal.qvn").c_str(), f);
  std::fclose(f);
  {
    // The inner block ends this dialog and its scripted message boxes before the second half sets
    // up its own, so each half counts its calls from zero.
    CAddrBookItemEditDlg dlg(owner_);
    dlg.SetProfilePath(WidePath(path));
    uitest::ScriptedMessageBoxes boxes;
    int result = RunModal(dlg, [&](wxDialog& d) {
      // Removed once the dialog is running, so the profile has been read by then and it is the
      // write that fails.
      std::filesystem::remove_all(folder);
      ClickButton(d, 1);
      EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 1; }));
      EXPECT_TRUE(d.IsModal());  // the user's values stay on screen
      // Save did not end the dialog, so Cancel has to.
      ClickButton(d, 2);
    });
    EXPECT_EQ(result, 2);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text,
              u"Failed to create or write to file!\n\nPlease check available storage space  \nand disk access permissions.");
    EXPECT_EQ(boxes.calls()[0].caption, u"p | Edit");
    EXPECT_EQ(boxes.calls()[0].style, uint32_t(MB_ICONHAND));
  }

  // A path that cannot be read (a folder): said at once, and Save refuses.
  std::string unreadable = dir_.path() + "/folder.qvn";
  // A folder with a profile's name exists but cannot be opened as a file, which makes reading fail
  // without touching access rights.
  std::filesystem::create_directory(unreadable);
  CAddrBookItemEditDlg dlg(owner_);
  dlg.SetProfilePath(WidePath(unreadable));
  uitest::ScriptedMessageBoxes boxes;
  RunModal(dlg, [&](wxDialog& d) {
    // The first message comes without any click, from the failed read; the second must come from
    // Save.
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 1; }));
    EXPECT_EQ(Item(dlg, kItemBindAddress)->GetValueAsString(), "127.0.0.1");  // the defaults
    ClickButton(d, 1);
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 2; }));
    // Save was refused, so Escape is what ends the modal loop.
    PressKey(WXK_ESCAPE);
  });
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].caption, u"folder | Edit");
  // Still a folder, so Save did not replace it with a file of default values.
  EXPECT_TRUE(std::filesystem::is_directory(unreadable));
}

}  // namespace qvn
