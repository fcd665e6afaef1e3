// The in-house input dialog: the answer edit has the focus, Enter confirms
// (also an empty answer), a masked answer comes back as typed, and Cancel,
// Escape and the close box give 2 and leave the answer as it was.

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "ui/edit_text.h"
#include "ui/in_house_dialog.h"
#include "ui/system_colours.h"
#include "ui/user_input_dlg.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::PressKey;
using uitest::TypeText;
using uitest::WhenModalShown;

std::u16string Answer(const IKwUserInputDlg& d) { return std::u16string(d.answer.GetString()); }

TEST(UserInputDlg, TypedAnswerAndEnterConfirm) {
  bool masked = true;
  WhenModalShown([&](wxDialog& d) {
    auto* edit = static_cast<wxTextCtrl*>(d.FindWindow(kAnswerEditId));
    masked = edit->HasFlag(wxTE_PASSWORD);
    EXPECT_EQ(wxWindow::FindFocus(), edit);
    TypeText("alice");
    uitest::Capture(&d, "input_login_user_id");
    PressKey(WXK_RETURN);
  });
  IKwUserInputDlg dlg;
  int r = dlg.DoModal(u"Please enter your login user ID\r\nfor 'Office/Gateway1 (gateway1)'.",
                      u"SSH | QVN (Quorvane)", 0, nullptr, nullptr);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Answer(dlg), u"alice");
  EXPECT_FALSE(masked);
}

TEST(UserInputDlg, EmptyAnswerConfirmedGivesOneAndEmptyText) {
  WhenModalShown([](wxDialog&) { PressKey(WXK_RETURN); });
  IKwUserInputDlg dlg;
  EXPECT_EQ(dlg.DoModal(u"Answer:", nullptr, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(dlg.answer.IsEmpty());
}

TEST(UserInputDlg, MaskedAnswerComesBackPlainAndTheEditIsClearedAfter) {
  wxTextCtrl* seen = nullptr;
  wxString left = "not read";
  WhenModalShown([&](wxDialog& d) {
    seen = static_cast<wxTextCtrl*>(d.FindWindow(kAnswerEditId));
    EXPECT_TRUE(seen->HasFlag(wxTE_PASSWORD));
    TypeText("s3cr3t pass");
    uitest::Capture(&d, "input_pass_phrase_masked");
    // Leave through OK; the edit must be empty before the dialog goes.
    seen->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
      left = seen->GetValue();
      e.Skip();
    });
    uitest::ClickButton(d, 1);
  });
  IKwUserInputDlg dlg;
  EXPECT_EQ(dlg.DoModal(u"Pass phrase for key 'id_rsa':", u"Pass Phrase | SSH2", 1, nullptr, nullptr), 1);
  EXPECT_EQ(Answer(dlg), u"s3cr3t pass");
  EXPECT_TRUE(left.empty());
}

TEST(UserInputDlg, CancelEscapeAndCloseGiveTwoAndKeepTheInitialAnswer) {
  for (int how = 0; how < 3; ++how) {
    WhenModalShown([how](wxDialog& d) {
      TypeText("typed");
      if (how == 0) uitest::ClickAt(uitest::CentreOf(d.FindWindow(2)));
      if (how == 1) PressKey(WXK_ESCAPE);
      if (how == 2) d.Close();
    });
    IKwUserInputDlg dlg;
    EXPECT_EQ(dlg.DoModal(u"Answer:", nullptr, 0, u"start", nullptr), 2) << how;
    EXPECT_EQ(Answer(dlg), u"start");
  }
}

TEST(UserInputDlg, InitialAnswerIsOfferedAndTheBandIsPaintedInTheWindowColour) {
  wxColour band;
  WhenModalShown([&](wxDialog& d) {
    auto* edit = d.FindWindow(kAnswerEditId);
    wxImage shot = uitest::Capture(&d, "input_initial_answer");
    // Two pixels left of the answer edit, inside the band.
    wxPoint at = edit->GetPosition() + wxPoint(-2, edit->GetSize().y / 2);
    band = wxColour(shot.GetRed(at.x, at.y), shot.GetGreen(at.x, at.y), shot.GetBlue(at.x, at.y));
    PressKey(WXK_RETURN);
  });
  IKwUserInputDlg dlg;
  EXPECT_EQ(dlg.DoModal(u"User:", nullptr, 0, u"root", nullptr), 1);
  EXPECT_EQ(Answer(dlg), u"root");
  EXPECT_EQ(band, GetSysColor(COLOR_WINDOW));
}

}  // namespace
}  // namespace qvn
