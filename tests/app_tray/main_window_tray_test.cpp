// The main window with a notification area (trayer) and a notification
// service: hiding goes to the tray, a click on the icon brings the window
// back, the icon's menu grays Start or Stop, and a session that is ready
// hides the window with a balloon.

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/taskbar.h>

#include <wx/menu.h>

#include "app/model/main_commands.h"
#include "ssh/session/session_callback.h"
#include "support/free_port.h"
#include "ui/menu_builder.h"
#include "ui/tray_icon.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using test::WindowFixture;
using uitest::Pump;
using uitest::PumpUntil;

// The icon's menu as its right button opens it.
std::unique_ptr<wxMenu> TrayMenu(WindowFixture& f) {
  return std::unique_ptr<wxMenu>(f.frame().trayIcon()->CreatePopupMenu());
}

bool Enabled(const std::unique_ptr<wxMenu>& menu, int32_t id) {
  wxMenuItem* item = menu->FindItem(MenuCommandToWxId(uint32_t(id)));
  return item && item->IsEnabled();
}

TEST(MainWindowTray, HideToTheTrayAndBackWithAClick) {
  ASSERT_TRUE(uitest::WaitForTrayHost());
  WindowFixture f;
  f.Open();
  ASSERT_NE(f.frame().trayIcon(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return f.frame().trayIcon()->IsIconInstalled(); }));
  f.frame().portList()->SetFocus();
  Pump(50);
  uitest::PressKey(WXK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !f.frame().IsShown(); }));
  EXPECT_FALSE(f.frame().iconizedForLackOfTray());
  // The icon sits at the left of trayer's panel at the top of the screen.
  uitest::ClickAt(wxPoint(8, 11));
  ASSERT_TRUE(PumpUntil([&] { return f.frame().IsShown(); })) << "a click on the tray icon restores the window";
  f.frame().Close();  // the close box hides as well
  ASSERT_TRUE(PumpUntil([&] { return !f.frame().IsShown(); }));
  f.frame().RunCommand(kCmdTrayRestore);  // "St&atus"
  EXPECT_TRUE(f.frame().IsShown());
}

TEST(MainWindowTray, TheMenuGraysStartOrStopAndAReadySessionHidesWithABalloon) {
  ASSERT_TRUE(uitest::WaitForTrayHost());
  WindowFixture f;
  f.WriteQuietProfile({{0, test::FreeTcpPort(), "127.0.0.1:9"}});
  f.Open();
  ASSERT_TRUE(PumpUntil([&] { return f.frame().trayIcon()->IsIconInstalled(); }));
  std::unique_ptr<wxMenu> menu = TrayMenu(f);
  EXPECT_EQ(menu->GetMenuItemCount(), 5u);
  std::unique_ptr<wxMenu> idle = TrayMenu(f);
  EXPECT_TRUE(Enabled(idle, kCmdStart));
  EXPECT_FALSE(Enabled(idle, kCmdStop));
  EXPECT_TRUE(Enabled(idle, kCmdTrayRestore));
  EXPECT_TRUE(Enabled(idle, kCmdExit));
  ASSERT_TRUE(f.StartQuiet());
  std::unique_ptr<wxMenu> running = TrayMenu(f);
  EXPECT_FALSE(Enabled(running, kCmdStart));
  EXPECT_TRUE(Enabled(running, kCmdStop));
  f.Inject(kEventSessionStarted, 2);
  EXPECT_FALSE(f.frame().IsShown());
  ASSERT_TRUE(PumpUntil([] { return !uitest::ReceivedNotifications().empty(); }, 10000));
  const std::string balloon = uitest::ReceivedNotifications().back();
  EXPECT_NE(balloon.find("\"summary\": \"QVN (Quorvane)\""), std::string::npos) << balloon;
  EXPECT_NE(balloon.find("IP Address: 127.0.0.1"), std::string::npos) << balloon;
  EXPECT_NE(balloon.find("\"timeout\": 10000"), std::string::npos) << balloon;
  // Stop from the tray menu.
  wxQueueEvent(&f.frame(), new wxCommandEvent(wxEVT_MENU, kCmdStop));
  ASSERT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000));
}

}  // namespace
}  // namespace qvn
