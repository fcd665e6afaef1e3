// The desktop that tray_host.sh sets up: a tray host that takes icons and a
// notification service that receives balloons.

#include <gtest/gtest.h>
#include <wx/bmpbndl.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(TrayHost, TakesAnIconAndPassesBalloonsOn) {
  ASSERT_TRUE(uitest::WaitForTrayHost());
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), 40, 120, 200);
  wxIcon icon;
  icon.CopyFromBitmap(wxBitmap(image));
  wxTaskBarIcon tray;
  EXPECT_TRUE(tray.SetIcon(wxBitmapBundle(icon), "tip"));
  wxNotificationMessage balloon("QVN (Quorvane)", "Ready!");
  EXPECT_TRUE(balloon.Show(10));
  ASSERT_TRUE(uitest::PumpUntil([] { return !uitest::ReceivedNotifications().empty(); }, 10000));
  EXPECT_NE(uitest::ReceivedNotifications()[0].find("\"summary\": \"QVN (Quorvane)\""), std::string::npos);
  tray.RemoveIcon();
}

}  // namespace
}  // namespace qvn
