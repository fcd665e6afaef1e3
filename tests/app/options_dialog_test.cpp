// The Options dialog on a real display: its grid built with the ids,
// captions and order of its table, the proxy type showing and hiding the
// proxy items, the home folder's two buttons, Save's refusals, and Save
// from the main window moving the running program to the new home folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_ids.h"
#include "app/model/main_commands.h"
#include "app/model/options_exchange.h"
#include "app/model/text_convert.h"
#include "app/options_dialog.h"
#include "app/dialog_launchers.h"
#include "foundation/home_folder_setting.h"
#include "platform/message_box_flags.h"
#include "support/temp_dir.h"
#include "ui/property_grid_items.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WindowFixture;
using uitest::Pump;
using uitest::PumpUntil;

// Returns the grid's own wxPGProperty, so checks made through it read what the control holds,
// while dialog.view().FindItem gives the program's side of the same id. Callers dereference the
// result directly, so pass an id the grid is known to contain.
wxPGProperty* Item(CAppConfigDlg& d, int id) { return FindPropertyGridItem(d.grid(), id); }

// Changes an item the way the user's edit does (the grid sends its change
// event).
void Change(CAppConfigDlg& d, int id, const wxVariant& value) {
  // SetPropertyValue would store the value without sending the change event, so whatever the
  // dialog does in answer to an edit, such as hiding proxy items, would not run.
  d.grid()->ChangePropertyValue(Item(d, id), value);
  // Lets events queued by the change be handled before the caller's next check.
  Pump(30);
}

// The button of the home folder's editor with that id (the item selected).
wxWindow* HomeFolderButton(CAppConfigDlg& d, int id) {
  // The order matters: a property grid has editor controls just for the selected property, so the
  // secondary control can be asked for once the home folder item is selected and events have run.
  d.grid()->SelectProperty(Item(d, kItemHomeFolder), true);
  Pump(100);
  wxWindow* buttons = d.grid()->GetEditorControlSecondary();
  // Null when the selected item has no secondary control or it holds no child with that id; the
  // tests assert on it before clicking.
  return buttons ? buttons->FindWindow(id) : nullptr;
}

}  // namespace

// Loads a file with proxy type 5, checks the grid against it, then steps the type down from 5 to 4
// to 0 and watches which items remain. The file is written before the dialog is built, because the
// dialog's first values must come from it.
TEST(OptionsDialog, TheGridFollowsItsTableAndTheProxyType) {
  WindowFixture f(false);
  f.home.write("Quorvane/options.inx",
               "<QuorvaneOptions LoginAgent=\"0\"><ProxyServer Type=\"5\" Address=\"px\" Port=\"3128\" "
               "UserName=\"u\"/></QuorvaneOptions>");
  CAppConfigDlg dialog(nullptr, f.app);
  // The lambda runs while the dialog is modal, and RunModal hands back the code the dialog ended
  // with: 1 for Save, 2 for Cancel, the same numbers as the button ids.
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Options");
    EXPECT_EQ(d.FindWindow(1)->GetLabel(), "Save");
    EXPECT_EQ(d.FindWindow(2)->GetLabel(), "Cancel");
    // Every row of the table, in order, with the string-table caption.
    std::vector<int> ids;
    // wxPG_ITERATE_ALL also visits categories, hidden items and children of collapsed ones, so the
    // 14 expected ids do not depend on the proxy type in force.
    for (wxPropertyGridIterator it = dialog.grid()->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
      ids.push_back(PropertyGridItemId(*it));
    EXPECT_EQ(ids, (std::vector<int>{7100, 7101, 5390, 5391, 5392, 5393, 5394, 5395, 5396, 5350, 5351, 5352, 5353,
                                     5354}));
    const std::pair<int, const char*> captions[] = {
        {7100, "Application"}, {7101, "Home Data Folder Path"}, {5390, "Proxy Server"}, {5391, "Type"},
        {5396, "Direct Connection Addresses"}, {5350, "Cryptographic Engine"},
        {5354, "Silently fallback to built-in engine"}};
    for (const auto& [id, caption] : captions) EXPECT_EQ(Item(dialog, id)->GetLabel(), caption);
    for (int id : {7100, 5390, 5350}) EXPECT_TRUE(Item(dialog, id)->IsExpanded());
    EXPECT_EQ(ToU16String(Item(dialog, kItemHomeFolder)->GetValueAsString()), f.app.settings.homePath.GetString());
    IKwGridItem* type = dialog.view().FindItem(kItemProxyType);
    // The type is checked twice: as the number stored in the file's Type attribute and as the
    // caption the user reads for it.
    EXPECT_EQ(GetSelectedConstraintData(type), 5u);
    EXPECT_EQ(type->ValueText(), u"SOCKS 5 (Username/Password Auth.)");
    EXPECT_EQ(dialog.view().FindItem(kItemProxyUserName)->ValueText(), u"u");
    // The file gives no password, so this shows that the item's visibility follows the type and
    // not whether a value is present.
    EXPECT_FALSE(dialog.view().FindItem(kItemProxyPassword)->IsHidden());
    EXPECT_EQ(dialog.view().FindItem(kItemProxyPassword)->GetPasswordMask(), u'*');
    EXPECT_EQ(dialog.view().FindItem(kItemRngProvider)->ValueText(), u"*Built-In");
    uitest::Capture(&d, "options_dialog");

    // SOCKS 5 without a login: the user name and password go and are emptied.
    Change(dialog, kItemProxyType, 4);
    // The item held "u" from the file, so the empty text checked next proves that the change
    // cleared the value as well as hiding it.
    EXPECT_TRUE(dialog.view().FindItem(kItemProxyUserName)->IsHidden());
    EXPECT_TRUE(dialog.view().FindItem(kItemProxyUserName)->ValueText().empty());
    EXPECT_FALSE(dialog.view().FindItem(kItemProxyAddress)->IsHidden());
    // No proxy: every proxy item goes.
    Change(dialog, kItemProxyType, 0);
    // The user name and password are left out of this loop because type 4 had already hidden them.
    for (int id : {kItemProxyAddress, kItemProxyPort, kItemProxyDirectAddresses})
      EXPECT_TRUE(dialog.view().FindItem(id)->IsHidden()) << id;
    uitest::Capture(&d, "options_dialog_no_proxy");
    uitest::PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(result, 2);
  // Cancel wrote nothing.
  EXPECT_NE(ReadWholeFile(f.home.file("Quorvane/options.inx")).find("Type=\"5\""), std::string::npos);
}

// Browses to a second folder that has its own options file, agrees to the question, and expects
// the grid to show that file's values. Both folder hooks are replaced, so no system folder window
// opens.
TEST(OptionsDialog, TheHomeFolderButtonsBrowseAndShow) {
  WindowFixture f(false);
  TempDir other;
  other.write("Quorvane/options.inx", "<QuorvaneOptions><ProxyServer Type=\"1\" Address=\"web\" Port=\"8080\"/>"
                                      "</QuorvaneOptions>");
  // One Yes is queued for the one question Browse asks; the call count at the end also shows that
  // the Show button asked nothing.
  uitest::ScriptedMessageBoxes boxes({IDYES});
  CAppConfigDlg dialog(nullptr, f.app);
  std::u16string browsedFrom, shown;
  dialog.chooseFolder = [&](wxWindow*, const std::u16string& start) {
    browsedFrom = start;
    // Picks the program's subfolder itself, not its parent. The dialog must cut "/Quorvane" off
    // again, since the item is later expected to hold other.path() alone.
    return FromAnsi((other.path() + "/Quorvane").c_str());
  };
  dialog.showFolder = [&](const std::u16string& folder) { shown = folder; };
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    wxWindow* browse = HomeFolderButton(dialog, kBrowseHomeFolderButton);
    // ASSERT_ returns from the lambda, not from the test body.
    ASSERT_TRUE(browse);
    ASSERT_TRUE(HomeFolderButton(dialog, kShowHomeFolderButton));
    uitest::Capture(&d, "options_dialog_home_buttons");
    uitest::ClickAt(uitest::CentreOf(browse));
    ASSERT_TRUE(PumpUntil([&] { return !browsedFrom.empty(); }));
    // "web" exists just in the second folder's file, so seeing it means the question was answered
    // and the reload is done.
    EXPECT_TRUE(PumpUntil([&] { return dialog.view().FindItem(kItemProxyAddress)->ValueText() == u"web"; }));
    EXPECT_EQ(dialog.view().FindItem(kItemHomeFolder)->ValueText(), FromAnsi(other.path().c_str()));
    // The button is fetched again here so that no window pointer from before the reload is used.
    uitest::ClickAt(uitest::CentreOf(HomeFolderButton(dialog, kShowHomeFolderButton)));
    EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    uitest::PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(result, 2);
  // Browsing starts from the home folder in use, which the cancelled dialog has left unchanged in
  // the settings.
  EXPECT_EQ(browsedFrom, f.app.settings.homePath.GetString());
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"All options will be reset and reloaded \nfrom the new path. Continue?");
  EXPECT_EQ(boxes.calls()[0].caption, u"Options | QVN (Quorvane)");
  EXPECT_EQ(boxes.calls()[0].style, MB_YESNO | MB_ICONEXCLAMATION);
  // The shown folder has "/Quorvane" put back on, although the item displays the path without it.
  EXPECT_EQ(shown, FromAnsi((other.path() + "/Quorvane").c_str()));
}

// Empties the home folder and presses Save: a message must appear and the dialog must stay modal.
// Cancel then has to end it, which is why the result is 2.
TEST(OptionsDialog, SaveRefusesAnEmptyHomeAndStaysOpen) {
  WindowFixture f(false);
  uitest::ScriptedMessageBoxes boxes;
  CAppConfigDlg dialog(nullptr, f.app);
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    Change(dialog, kItemHomeFolder, wxString());
    uitest::ClickButton(d, 1);
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 1; }));
    // Checked after the message has been answered, so it shows that the refusal itself did not
    // close the dialog.
    EXPECT_TRUE(d.IsModal());
    uitest::ClickButton(d, 2);
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"Invalid home folder path.");
  EXPECT_EQ(boxes.calls()[0].style, MB_ICONHAND);
}

// Runs the whole path from the menu command to the saved file: the edits go in through the dialog,
// and the results are read from the running program's settings, its session proxy, the new options
// file and the stored home folder setting.
TEST(OptionsDialog, SaveFromTheMainWindowMovesTheProgramToTheNewHome) {
  WindowFixture f(false);
  // Puts the real launchers into the fixture, so that the Options command opens the actual dialog.
  f.dialogs = GetDialogLaunchers();
  f.Open();
  TempDir next;
  const std::u16string newHome = FromAnsi(next.path().c_str());
  // Has to be registered before RunCommand, which does not return until the modal dialog has
  // closed.
  uitest::WhenModalShown([&](wxDialog& d) {
    // A cast to a reference throws if some other dialog came up, so the edits cannot go to the
    // wrong window.
    auto& dialog = dynamic_cast<CAppConfigDlg&>(d);
    // Typed with the program's folder name at its end: not doubled.
    Change(dialog, kItemHomeFolder, ToWxString((newHome + u"/Quorvane").c_str()));
    // The type goes first, because a type without a login hides and empties the user name and
    // password; 5 is one that keeps them.
    Change(dialog, kItemProxyType, 5);
    Change(dialog, kItemProxyAddress, wxString("proxy.example"));
    Change(dialog, kItemProxyPort, 3128);
    Change(dialog, kItemProxyUserName, wxString("alice"));
    Change(dialog, kItemProxyPassword, wxString::FromUTF8("pässword"));
    uitest::ClickAt(uitest::CentreOf(d.FindWindow(1)));
  });
  f.frame().RunCommand(kCmdOptions);
  EXPECT_EQ(std::u16string(f.app.settings.homePath.GetString()), newHome);
  // Stops the test here on a null proxy, since the checks below dereference it.
  ASSERT_TRUE(f.app.SessionProxy());
  EXPECT_STREQ(f.app.SessionProxy()->host, "proxy.example");
  EXPECT_EQ(f.app.SessionProxy()->port, 3128);
  EXPECT_EQ(f.app.SessionProxy()->type, 5);
  EXPECT_STREQ(f.app.SessionProxy()->userName, "alice");
  EXPECT_STREQ(f.app.SessionProxy()->password, "pässword");
  // Scrambled in the file, never in the clear.
  EXPECT_EQ(ReadWholeFile(next.path() + "/Quorvane/options.inx").find("pässword"), std::string::npos);
  // Guards the check before it: an empty or missing file would also contain no password, so this
  // shows that the proxy settings were really written.
  EXPECT_NE(ReadWholeFile(next.path() + "/Quorvane/options.inx").find("proxy.example"), std::string::npos);
  // The next start of the program finds the new home.
  IKwWideString stored;
  ReadHomeFolderSetting(stored, f.app.settings.userFolders);
  EXPECT_EQ(std::u16string(stored.GetString()), newHome);
}

}  // namespace qvn
