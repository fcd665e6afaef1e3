// The main window on a real X server (no window manager, no tray): its
// parts and their order, the layout and its file, the profile box, the
// keys, hiding without a tray, the log while the window is hidden, the
// clipboard, and ending while a prompt is open.

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/controller_menu.h"
#include "app/model/main_commands.h"
#include "support/free_port.h"
#include "ssh/session/session_callback.h"
#include "ui/menu_builder.h"
#include "ui/static_toolbar.h"
#include "ui/task_panel.h"
#include "ui/tray_icon.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using test::WindowFixture;
using uitest::Capture;
using uitest::Pump;
using uitest::PumpUntil;

std::string U8(const std::u16string& s) { return ToWxString(s.c_str()).utf8_string(); }

TEST(MainWindow, BuiltWithItsPartsInOrder) {
  WindowFixture f;
  f.Open();
  MainFrame& w = f.frame();
  EXPECT_EQ(w.GetTitle(), "QVN | Quorvane");
  EXPECT_FALSE(w.HasFlag(wxMAXIMIZE_BOX));
  IKwStaticToolBar* bar = w.toolBar();
  const std::vector<int> order = {bar->GetToolRect(kCmdAddressBook).x, w.profileBox()->GetPosition().x,
                                  bar->GetToolRect(kCmdStart).x, bar->GetToolRect(kCmdStop).x,
                                  bar->GetToolRect(kToolsDropDownId).x};
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  EXPECT_EQ(bar->GetToolLabel(kCmdAddressBook), "Address Book");
  EXPECT_EQ(bar->GetToolLabel(kCmdStart), "Start");
  EXPECT_EQ(bar->GetToolLabel(kCmdStop), "Stop");
  EXPECT_EQ(bar->GetToolLabel(kToolsDropDownId), "Tools");
  EXPECT_TRUE(bar->FindTool(kToolsDropDownId)->HasDropDown());
  for (int tool : {kCmdAddressBook, kCmdStart, kCmdStop, kToolsDropDownId}) EXPECT_TRUE(bar->GetToolFits(tool)) << tool;
  // An empty profile box: the box and Start are grayed, Stop too.
  EXPECT_FALSE(w.profileBox()->IsEnabled());
  EXPECT_FALSE(bar->GetToolEnabled(kCmdStart));
  EXPECT_FALSE(bar->GetToolEnabled(kCmdStop));
  EXPECT_TRUE(bar->GetToolEnabled(kCmdAddressBook));
  // The panel's groups, in order, and the list's columns and caption.
  IKwTaskPanel* panel = w.taskPanel();
  ASSERT_EQ(panel->GetGroupCount(), 2u);
  EXPECT_EQ(panel->GetGroup(0)->id, kAccessPointGroupId);
  EXPECT_EQ(panel->GetGroup(1)->id, kConnectionDetailsGroupId);
  EXPECT_EQ(panel->GetGroup(0)->items.at(0)->caption, "Not connected.");
  EXPECT_EQ(panel->GetGroup(0)->iconId, kGroupIconIdle);
  wxListItem column;
  column.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(w.portList()->GetColumn(0, column));
  EXPECT_EQ(column.GetText(), "Port Number");
  EXPECT_EQ(w.portList()->GetColumnWidth(0), 80);
  EXPECT_EQ(w.portList()->GetColumnWidth(1), 180);
  EXPECT_EQ(U8(w.portListCaption()), "Port Mappings (Active Sessions: 0)");
  Capture(&w, "main_window_idle");

  // Without the dialogs built, their commands are grayed.
  WindowFixture bare(false);
  bare.Open();
  EXPECT_FALSE(bare.frame().toolBar()->GetToolEnabled(kCmdAddressBook));
}

TEST(MainWindow, EveryMenuBuildsWithItsItemsAndStates) {
  WindowFixture f;
  f.Open();
  // Ids the toolkit cannot take as menu items (About, Exit) go under its own.
  std::unique_ptr<wxMenu> tools(BuildMenu(f.controller().ToolsMenu()));
  ASSERT_EQ(tools->GetMenuItemCount(), 10u);
  EXPECT_EQ(tools->FindItemByPosition(9)->GetItemLabel(), "E&xit");
  EXPECT_EQ(WxIdToMenuCommand(tools->FindItemByPosition(9)->GetId()), uint32_t(kCmdExit));
  EXPECT_EQ(WxIdToMenuCommand(tools->FindItemByPosition(7)->GetId()), uint32_t(kCmdAbout));
  EXPECT_TRUE(tools->FindItemByPosition(4)->IsEnabled());  // Options while idle
  std::unique_ptr<wxMenu> list(BuildMenu(f.controller().PortListMenu()));
  ASSERT_EQ(list->GetMenuItemCount(), 4u);
  EXPECT_FALSE(list->FindItemByPosition(0)->IsEnabled());  // Session Info: not connected
  // Without a tray host the icon is not shown; its menu is the table's,
  // with Stop grayed by the window while no session exists.
  ASSERT_NE(f.frame().trayIcon(), nullptr);
  EXPECT_FALSE(f.frame().trayIcon()->IsIconInstalled());
  std::unique_ptr<wxMenu> tray(f.frame().trayIcon()->CreatePopupMenu());
  ASSERT_EQ(tray->GetMenuItemCount(), 5u);
  EXPECT_TRUE(tray->FindItem(kCmdStart)->IsEnabled());
  EXPECT_FALSE(tray->FindItem(kCmdStop)->IsEnabled());
}

TEST(MainWindow, LayoutFollowsTheSizeAndThePanelWidth) {
  WindowFixture f;
  f.Open();
  MainFrame& w = f.frame();
  for (const wxSize& size : {wxSize(700, 500), wxSize(900, 640)}) {
    w.SetClientSize(size);
    Pump(100);
    const wxSize client = w.GetClientSize();
    const wxRect strip = w.toolBar()->GetRect();
    const wxRect panel = w.taskPanel()->GetRect();
    const wxRect list = w.portList()->GetRect();
    const wxRect caption = w.captionRect();
    EXPECT_EQ(strip.GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(strip.width, client.x);
    EXPECT_EQ(panel, wxRect(0, strip.height, kTaskPanelInitialWidth, client.y - strip.height));
    EXPECT_EQ(caption.GetPosition(), wxPoint(panel.width, strip.height));
    EXPECT_EQ(caption.width, client.x - panel.width);
    EXPECT_GT(caption.height, 10);
    EXPECT_EQ(list, wxRect(panel.width, strip.height + caption.height, client.x - panel.width,
                           client.y - strip.height - caption.height));
  }
  w.SetTaskPanelWidth(300);
  Pump(50);
  EXPECT_EQ(w.portList()->GetPosition().x, 300);
}

TEST(MainWindow, TheSavedLayoutIsRestoredWithinBounds) {
  {
    WindowFixture f(true,
                    "<QuorvaneLayout WindowRect=\"10,20,610,520\"><TaskPanel Width=\"250\"/>"
                    "<PortMappings ColumnWidths=\"100,250\"/></QuorvaneLayout>");
    f.Open();
    MainFrame& w = f.frame();
    EXPECT_EQ(w.GetRect(), wxRect(10, 20, 600, 500));
    EXPECT_EQ(w.taskPanel()->GetSize().x, 250);
    EXPECT_EQ(w.portList()->GetColumnWidth(0), 100);
    EXPECT_EQ(w.portList()->GetColumnWidth(1), 250);
    w.SetSize(30, 40, 640, 480);
    Pump(50);
  }
  // Written when the window went: the next one comes back there.
  WindowFixture g(true, "");
  g.home.write("Quorvane/layout.inx", "<QuorvaneLayout><TaskPanel Width=\"0\"/></QuorvaneLayout>");
  g.Open();
  EXPECT_EQ(g.frame().taskPanel()->GetSize().x, kTaskPanelInitialWidth);  // 0 would hide it for good
}

TEST(MainWindow, ProfileBoxPickAndRevert) {
  WindowFixture f;
  f.home.write("Quorvane/recent.profiles.inx", "<RecentProfiles><Item Path=\"A\"/><Item Path=\"B\"/></RecentProfiles>");
  f.Open();
  wxComboBox* box = f.frame().profileBox();
  EXPECT_TRUE(box->IsEnabled());
  EXPECT_EQ(box->GetValue(), "A");
  EXPECT_EQ(box->GetCount(), 2u);
  box->SetSelection(1);
  wxCommandEvent picked(wxEVT_COMBOBOX, box->GetId());
  picked.SetInt(1);
  picked.SetEventObject(box);
  box->GetEventHandler()->ProcessEvent(picked);
  EXPECT_EQ(box->GetToolTipText(), "B");
  box->SetFocus();
  Pump(50);
  uitest::TypeText("zz");
  Pump(50);
  EXPECT_EQ(U8(f.controller().recent().editText), box->GetValue().utf8_string());
  f.frame().portList()->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return box->GetValue() == "B"; }));
  EXPECT_EQ(box->GetToolTipText(), "B");
}

TEST(MainWindow, F7StartsAndShiftF7Stops) {
  WindowFixture f;
  f.WriteQuietProfile({{0, test::FreeTcpPort(), "127.0.0.1:9"}});
  f.home.write("Quorvane/recent.profiles.inx", "<RecentProfiles><Item Path=\"q\"/></RecentProfiles>");
  f.Open();
  for (bool fromTheBox : {false, true}) {
    SCOPED_TRACE(fromTheBox ? "keys pressed in the profile box" : "keys pressed in the list");
    wxWindow* focus = fromTheBox ? static_cast<wxWindow*>(f.frame().profileBox()) : f.frame().portList();
    f.frame().Raise();
    focus->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == focus; }));
    uitest::PressKey(WXK_F7);
    ASSERT_TRUE(PumpUntil([&] { return f.controller().HasSession(); }));
    EXPECT_EQ(f.controller().state(), kStateConnecting);
    ASSERT_TRUE(PumpUntil([&] { return f.LogText().find("Connected to 127.0.0.1.") != std::string::npos; }, 20000));
    // The log took the focus: the window's keys work there too.
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.frame().logPanel().textControl(); }));
    uitest::PressKey(WXK_F9);
    ASSERT_TRUE(PumpUntil([&] { return !f.frame().logPanel().window(); }));
    // Back in the window, the focus is on the list: when the keys were
    // pressed in the profile box, the box is grayed now, and the window's
    // keys must not go with it.
    EXPECT_FALSE(f.frame().profileBox()->IsEnabled());
    f.frame().Raise();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == f.frame().portList(); }));
    uitest::PressKey(WXK_F7, wxMOD_SHIFT);
    ASSERT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000)) << f.LogText();
    EXPECT_EQ(f.controller().state(), kStateIdle);
  }
}

TEST(MainWindow, WithoutATrayHidingIconizesAndTheWindowStays) {
  WindowFixture f;
  f.Open();
  wxWeakRef<MainFrame> alive(&f.frame());
  ASSERT_FALSE(f.frame().trayIcon()->IsIconInstalled());
  f.frame().portList()->SetFocus();
  Pump(50);
  // Iconized, never hidden (without a window manager the X server shows
  // no iconized state, so the request is what the test sees).
  uitest::PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return f.frame().iconizedForLackOfTray(); }));
  EXPECT_TRUE(f.frame().IsShown());
  f.frame().RunCommand(kCmdTrayRestore);
  Pump(50);
  EXPECT_TRUE(f.frame().IsShown());
  EXPECT_FALSE(f.frame().IsIconized());
  // The close box does the same; only Exit ends the window.
  f.frame().Close();
  Pump(100);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(f.frame().IsShown());
}

TEST(MainWindow, LinesLoggedWhileTheWindowIsHiddenAreThereAfterwards) {
  WindowFixture f;
  f.WriteQuietProfile({{0, test::FreeTcpPort(), "127.0.0.1:9"}});
  f.Open();
  ASSERT_TRUE(f.StartQuiet());
  ASSERT_NE(f.frame().logPanel().window(), nullptr);
  f.Inject(kEventSessionStarted, 2);  // "Ready!": the log closes and the window hides
  EXPECT_EQ(f.frame().logPanel().window(), nullptr);
  EXPECT_TRUE(f.frame().iconizedForLackOfTray());
  const std::string error = "the gateway went away";
  f.Inject(kEventError, reinterpret_cast<intptr_t>(error.c_str()));
  f.Inject(kEventThreadEnded, kThreadEndedData);
  f.frame().RunCommand(kCmdTrayRestore);
  f.frame().RunCommand(kCmdConnectionLog);
  ASSERT_NE(f.frame().logPanel().window(), nullptr);
  const std::string shown = f.frame().logPanel().textControl()->GetValue().utf8_string();
  EXPECT_NE(shown.find("Ready!\r\n[ ERROR   ] the gateway went away\r\nSession closed.\r\n"), std::string::npos)
      << shown;
  EXPECT_EQ(f.frame().profileBox()->GetValue(), "q");
  f.frame().logPanel().window()->Raise();
  Pump(150);
  uitest::CaptureScreen(f.frame().GetScreenRect(), "main_window_log_after_hidden");
}

TEST(MainWindow, CopyLocalAccessIpPutsTheBoundAddressOnTheClipboard) {
  WindowFixture f;
  f.WriteQuietProfile({{1, test::FreeTcpPort(), ""}});
  f.Open();
  ASSERT_TRUE(f.StartQuiet());
  f.Inject(kEventSessionStarted, 2);
  f.frame().RunCommand(kCmdCopyLocalAccessIp);
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject data;
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(data.GetText(), "127.0.0.1");
}

TEST(MainWindow, ExitWhileAnEnginePromptIsOpenEndsThePromptThenTheWindow) {
  WindowFixture f;
  f.WriteQuietProfile({{0, test::FreeTcpPort(), "127.0.0.1:9"}});
  f.Open();
  ASSERT_TRUE(f.StartQuiet());
  wxWeakRef<MainFrame> alive(&f.frame());
  IKwPromptRequest prompt;
  prompt.text = "Password:";
  prompt.caption = "User Auth. | SSH2";
  IKwConnectionParams* params = &f.controller().session()->settings.connectionParams;
  std::atomic<bool> answered{false};
  std::thread engine([&] {
    params->Notify(kEventPrompt, reinterpret_cast<intptr_t>(&prompt));
    answered.store(true);
  });
  uitest::WhenModalShown([&](wxDialog&) {
    // Exit from the tray menu while the prompt waits.
    wxQueueEvent(&f.frame(), new wxCommandEvent(wxEVT_MENU, kCmdExit));
  });
  ASSERT_TRUE(PumpUntil([&] { return answered.load() && !alive; }, 20000));
  engine.join();
  EXPECT_EQ(prompt.cancelled, 1);
}

}  // namespace
}  // namespace qvn
