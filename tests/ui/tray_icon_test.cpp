// The notification-area icon on a display without a tray: hiding to the
// tray iconizes the window instead, so it can always be reached; the tray
// menu is built from its table.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include "res/menu_table.h"
#include "ui/menu_builder.h"
#include "ui/resource_images.h"
#include "ui/tray_icon.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(TrayMenu, TheTrayMenuHasItsFiveRowsAndStatusAsDefault) {
  std::unique_ptr<wxMenu> menu(BuildMenu(135));
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->GetMenuItemCount(), 5u);
  const int ids[] = {1501, 1502, 765};
  const char* texts[] = {"&Start", "Sto&p", "St&atus"};
  for (int i = 0; i < 3; ++i) {
    wxMenuItem* item = menu->FindItemByPosition(static_cast<size_t>(i));
    EXPECT_EQ(item->GetId(), ids[i]);
    EXPECT_EQ(item->GetItemLabel(), texts[i]);
  }
  EXPECT_TRUE(menu->FindItemByPosition(3)->IsSeparator());
  EXPECT_EQ(menu->FindItemByPosition(4)->GetId(), wxID_EXIT);
  EXPECT_EQ(WxIdToMenuCommand(wxID_EXIT), 57665u);
  EXPECT_EQ(MenuCommandToWxId(765), 765);
  EXPECT_EQ(menu->FindItemByPosition(4)->GetItemLabel(), "E&xit");
  EXPECT_EQ(DefaultMenuItem(135), 765u);
  EXPECT_FALSE(BuildMenu(999));
}

TEST(TrayIconWithoutTray, HidingIconizesAndRestoringBringsTheWindowBack) {
  ASSERT_FALSE(IKwTrayIcon::IsTrayAvailable());
  wxFrame window(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(40, 40), wxSize(400, 300));
  window.Show();
  uitest::Pump(50);
  IKwTrayIcon tray;
  EXPECT_FALSE(tray.Create(&window, LoadIconResource(160), "QVN (Quorvane)\n(Not Connected)", 135, 765));
  EXPECT_EQ(tray.tip(), "QVN (Quorvane)\n(Not Connected)");
  // Without a tray the window must stay reachable: iconized, not hidden.
  // (Xvfb has no window manager to show the iconized state; the request
  // is what can be checked.)
  EXPECT_EQ(tray.MinimizeToTray(&window), IKwTrayIcon::TrayAction::kIconized);
  uitest::Pump(50);
  EXPECT_TRUE(window.IsShown());
  tray.RestoreFromTray(&window);
  uitest::Pump(50);
  EXPECT_TRUE(window.IsShown());
  EXPECT_FALSE(window.IsIconized());
}

}  // namespace
}  // namespace qvn
