// The About box on a real display.

#include <gtest/gtest.h>

#include <wx/textctrl.h>

#include "app/about_dialog.h"
#include "ui_support/ui_test.h"

namespace qvn {

TEST(AboutDialog, ShowsTheTitleAndVersionFirst) {
  CAboutDlg dialog(nullptr);
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "About");
    auto* text = dynamic_cast<wxTextCtrl*>(d.FindWindow(kAboutTextId));
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(text->GetLineText(0), "QVN (Quorvane)");
    EXPECT_EQ(text->GetLineText(1), "Version 1.1.0");
    EXPECT_NE(text->GetValue().Find("OpenSSL Project"), wxNOT_FOUND);
    // The text fills the box above the OK row.
    EXPECT_LT(text->GetRect().GetBottom(), d.FindWindow(1)->GetRect().y);
    uitest::Capture(&d, "about_dialog");
    uitest::PressKey(WXK_RETURN);
  });
  EXPECT_EQ(result, 1);
}

}  // namespace qvn
