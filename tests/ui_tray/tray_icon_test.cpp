// The notification-area icon with a tray host (trayer) on a display of its
// own: a left click runs Status in the owner, a double click only that, the
// right button opens the tray menu whose commands reach the owner, hiding
// goes to the tray, and the balloon reaches the notification service.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "ui/menu_builder.h"
#include "ui/resource_images.h"
#include "ui/tray_icon.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

// trayer sits at the top left of the screen and puts the icon at its start.
const wxPoint kIconAt(9, 12);

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(uitest::WaitForTrayHost());
    owner = new wxFrame(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(200, 200), wxSize(400, 300));
    owner->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
    owner->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
      if (e.GetMenu()) menuOpened = static_cast<int>(e.GetMenu()->GetMenuItemCount());
    });
    owner->Show();
    ASSERT_TRUE(tray.Create(owner, LoadIconResource(161), "QVN (Quorvane)\nLocal Access Point", 135, 765));
    ASSERT_TRUE(tray.IsIconInstalled());
    uitest::Pump(300);  // trayer embeds the icon
  }
  void TearDown() override {
    tray.RemoveIcon();
    owner->Destroy();
  }

  wxFrame* owner = nullptr;
  IKwTrayIcon tray;
  std::vector<int> commands;
  int menuOpened = 0;
};

TEST_F(TrayIconTest, LeftClickRunsStatusAndADoubleClickNothingElse) {
  uitest::CaptureScreen(wxRect(0, 0, 120, 30), "tray_icon_in_trayer");
  uitest::ClickAt(kIconAt);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, std::vector<int>{765});
  commands.clear();
  uitest::DoubleClickAt(kIconAt);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !commands.empty(); }));
  uitest::Pump(200);
  for (int c : commands) EXPECT_EQ(c, 765);
}

TEST_F(TrayIconTest, RightButtonOpensTheMenuAndItsCommandReachesTheOwner) {
  // The menu runs its own loop: drive it from there.
  uitest::RunLater(400, [] {
    uitest::CaptureScreen(wxRect(0, 0, 300, 200), "tray_menu");
    uitest::PressKey(WXK_DOWN);
    uitest::PressKey(WXK_DOWN);
    uitest::PressKey(WXK_RETURN);
  });
  uitest::ClickAt(kIconAt, wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !commands.empty(); }, 8000));
  EXPECT_EQ(menuOpened, 5);
  EXPECT_EQ(commands, std::vector<int>{1502});
}

TEST_F(TrayIconTest, HidesToTheTrayComesBackAndShowsTheBalloon) {
  EXPECT_EQ(tray.MinimizeToTray(owner), IKwTrayIcon::TrayAction::kHidden);
  EXPECT_FALSE(owner->IsShown());
  tray.RestoreFromTray(owner);
  EXPECT_TRUE(owner->IsShown());
  ASSERT_TRUE(tray.ShowBalloon("QVN (Quorvane)", tray.tip(), 10));
  ASSERT_TRUE(uitest::PumpUntil([] { return !uitest::ReceivedNotifications().empty(); }, 10000));
  std::string balloon = uitest::ReceivedNotifications().back();
  EXPECT_NE(balloon.find("\"summary\": \"QVN (Quorvane)\""), std::string::npos) << balloon;
  EXPECT_NE(balloon.find("Local Access Point"), std::string::npos) << balloon;
  EXPECT_NE(balloon.find("\"timeout\": 10000"), std::string::npos) << balloon;
}

}  // namespace
}  // namespace qvn
