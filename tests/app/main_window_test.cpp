// The main window on a real X server (no window manager, no tray): its
// parts and their order, the layout and its file, the profile box, the
// keys, hiding without a tray, the log while the window is hidden, the
// clipboard, and ending while a prompt is open.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <wx/menu.h>

#include "app/log_window.h"
#include "app/menu_ids.h"
#include "app/model/main_commands.h"
#include "app/task_panel_view.h"
#include "app/tool_strip.h"
#include "support/free_port.h"
#include "ssh/session/session_callback.h"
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
  ToolStrip* strip = w.toolStrip();
  const std::vector<wxWindow*> order = {strip->button(kCmdAddressBook), strip->profileBox(), strip->button(kCmdStart),
                                        strip->button(kCmdStop)};
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1]->GetPosition().x, order[i]->GetPosition().x);
  EXPECT_EQ(strip->button(kCmdAddressBook)->GetLabel(), "&Address Book");
  EXPECT_EQ(strip->button(kCmdStart)->GetLabel(), "&Start");
  EXPECT_EQ(strip->button(kCmdStop)->GetLabel(), "Sto&p");
  // An empty profile box: the box and Start are grayed, Stop too.
  EXPECT_FALSE(strip->profileBox()->IsEnabled());
  EXPECT_FALSE(strip->button(kCmdStart)->IsEnabled());
  EXPECT_FALSE(strip->button(kCmdStop)->IsEnabled());
  EXPECT_TRUE(strip->button(kCmdAddressBook)->IsEnabled());
  // The panel's groups, in order, and the list's columns and caption.
  const auto& groups = w.taskPanel()->groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].id, kAccessPointGroupId);
  EXPECT_EQ(groups[1].id, kConnectionDetailsGroupId);
  EXPECT_EQ(U8(groups[0].items.at(0).caption), "Not connected.");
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
  EXPECT_FALSE(bare.frame().toolStrip()->button(kCmdAddressBook)->IsEnabled());
}

TEST(MainWindow, EveryMenuBuildsWithItsItemsAndStates) {
  WindowFixture f;
  f.Open();
  // Ids the toolkit cannot take as menu items (About, Exit) go under its own.
  std::unique_ptr<wxMenu> tools(BuildMenu(f.controller().ToolsMenu()));
  ASSERT_EQ(tools->GetMenuItemCount(), 10u);
  EXPECT_EQ(tools->FindItemByPosition(9)->GetItemLabel(), "E&xit");
  EXPECT_EQ(CommandOfMenuId(tools->FindItemByPosition(9)->GetId()), kCmdExit);
  EXPECT_EQ(CommandOfMenuId(tools->FindItemByPosition(7)->GetId()), kCmdAbout);
  EXPECT_TRUE(tools->FindItemByPosition(4)->IsEnabled());  // Options while idle
  std::unique_ptr<wxMenu> list(BuildMenu(f.controller().PortListMenu()));
  ASSERT_EQ(list->GetMenuItemCount(), 4u);
  EXPECT_FALSE(list->FindItemByPosition(0)->IsEnabled());  // Session Info: not connected
  // The tray menu is built by the icon; without a tray host there is none.
  EXPECT_EQ(f.frame().trayIcon(), nullptr);
}

TEST(MainWindow, LayoutFollowsTheSizeAndThePanelWidth) {
  WindowFixture f;
  f.Open();
  MainFrame& w = f.frame();
  for (const wxSize& size : {wxSize(700, 500), wxSize(900, 640)}) {
    w.SetClientSize(size);
    Pump(100);
    const wxSize client = w.GetClientSize();
    const wxRect strip = w.toolStrip()->GetRect();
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
  wxComboBox* box = f.frame().toolStrip()->profileBox();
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
  f.frame().portList()->SetFocus();
  Pump(50);
  uitest::PressKey(WXK_F7);
  ASSERT_TRUE(PumpUntil([&] { return f.controller().HasSession(); }));
  EXPECT_EQ(f.controller().state(), kStateConnecting);
  ASSERT_TRUE(PumpUntil([&] { return f.LogText().find("Connected to 127.0.0.1.") != std::string::npos; }, 20000));
  // The log window took the focus; the keys still reach the main window's table.
  f.frame().Raise();
  f.frame().portList()->SetFocus();
  Pump(50);
  uitest::PressKey(WXK_F7, wxMOD_SHIFT);
  ASSERT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000)) << f.LogText();
  EXPECT_EQ(f.controller().state(), kStateIdle);
}

TEST(MainWindow, WithoutATrayHidingIconizesAndTheWindowStays) {
  WindowFixture f;
  f.Open();
  wxWeakRef<MainFrame> alive(&f.frame());
  ASSERT_EQ(f.frame().trayIcon(), nullptr);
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
  ASSERT_NE(f.frame().logWindow(), nullptr);
  f.Inject(kEventSessionStarted, 2);  // "Ready!": the log closes and the window hides
  EXPECT_EQ(f.frame().logWindow(), nullptr);
  EXPECT_TRUE(f.frame().iconizedForLackOfTray());
  const std::string error = "the gateway went away";
  f.Inject(kEventError, reinterpret_cast<intptr_t>(error.c_str()));
  f.Inject(kEventThreadEnded, kThreadEndedData);
  f.frame().RunCommand(kCmdTrayRestore);
  f.frame().RunCommand(kCmdConnectionLog);
  ASSERT_NE(f.frame().logWindow(), nullptr);
  const std::string shown = f.frame().logWindow()->text()->GetValue().utf8_string();
  EXPECT_NE(shown.find("Ready!\r\n[ ERROR   ] the gateway went away\r\nSession closed.\r\n"), std::string::npos)
      << shown;
  EXPECT_EQ(f.frame().toolStrip()->profileBox()->GetValue(), "q");
  f.frame().logWindow()->Raise();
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
