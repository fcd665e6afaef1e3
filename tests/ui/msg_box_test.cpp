// The in-house message box: buttons by type, Escape and the close box give
// 2 whatever the buttons, Enter the default button; the height follows the
// text up to two thirds of the screen, with the caret at the end.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "platform/message_box_flags.h"
#include "ui/edit_text.h"
#include "ui/in_house_dialog.h"
#include "ui/msg_box.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::PressKey;
using uitest::WhenModalShown;

// Buttons that exist but are hidden are skipped. The order is that of the dialog's child list, and
// the expected vectors depend on it.
std::vector<int> ButtonsShown(wxDialog& d) {
  std::vector<int> ids;
  for (wxWindow* child : d.GetChildren()) {
    if (dynamic_cast<wxButton*>(child) && child->IsShown()) ids.push_back(child->GetId());
  }
  return ids;
}

TEST(MsgBox, ButtonsFollowTheTypeAndEveryWayOutButAButtonGivesTwo) {
  struct Case {
    uint32_t type;
    std::vector<int> buttons;
  };
  // Unlike the system's message box, this one shows OK alone for MB_OKCANCEL and
  // MB_ABORTRETRYIGNORE, and also for the type 0x0F, which has no buttons of its own.
  const Case cases[] = {
      {MB_OK, {IDOK}},           {MB_OKCANCEL, {IDOK}},     {MB_ABORTRETRYIGNORE, {IDOK}},
      {MB_YESNOCANCEL, {IDYES, IDNO}}, {MB_YESNO, {IDYES, IDNO}}, {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
      {0x0F, {IDOK}},
  };
  for (const Case& c : cases) {
    for (int how = 0; how < 3; ++how) {
      std::vector<int> shown;
      int defaultId = 0;
      // Set up before DoModal, which does not return until the box closes. The callback runs while
      // the box is open and has to end it in one of the three ways.
      WhenModalShown([&](wxDialog& d) {
        shown = ButtonsShown(d);
        defaultId = static_cast<IKwInHouseDialog&>(d).defaultId();
        if (how == 0) PressKey(WXK_ESCAPE);
        if (how == 1) d.Close();
        if (how == 2) PressKey(WXK_RETURN);
      });
      IKwMsgBox box;
      // The icon flag is added to each type to show that it does not disturb the choice of
      // buttons.
      int result = box.DoModal(u"Text", u"Box | SSH2", c.type | MB_ICONEXCLAMATION, nullptr);
      EXPECT_EQ(shown, c.buttons) << c.type;
      EXPECT_EQ(defaultId, c.buttons[0]);
      // IDCANCEL is 2. Escape and the close box give it even where no Cancel button is shown, such
      // as with OK alone or Yes and No.
      EXPECT_EQ(result, how == 2 ? c.buttons[0] : IDCANCEL) << "type " << c.type << " way " << how;
    }
  }
}

TEST(MsgBox, HostKeyBoxAnswersYesWhenYesIsClicked) {
  wxFrame owner(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(40, 40), wxSize(700, 500));
  owner.Show();
  uitest::Pump(50);
  WhenModalShown([](wxDialog& d) {
    uitest::Capture(&d, "msgbox_hostkey_yesno");
    // A real click at the button's place on the screen, so the button must be visible and not
    // covered.
    uitest::ClickAt(uitest::CentreOf(d.FindWindow(IDYES)));
  });
  IKwMsgBox box;
  const char16_t* text =
      u"The server's host key is not cached.\n\nFingerprint: ab:cd:ef:01:23:45:67:89:ab:cd:ef:01:23:45:67:89\n"
      u"Do you trust this host?";
  EXPECT_EQ(box.DoModal(text, u"Host Key | SSH2", 0x34, &owner), IDYES);
}

TEST(MsgBox, ShortTextShrinksTheBoxLongTextStopsAtTwoThirdsAndScrollsToTheEnd) {
  int shortHeight = 0, initialHeight = 0;
  WhenModalShown([&](wxDialog& d) {
    shortHeight = d.GetSize().y;
    // The yardstick is 15 text lines of the dialog's own font, so the check holds whatever font
    // the display uses.
    initialHeight = 15 * d.GetCharHeight();
    uitest::Capture(&d, "msgbox_one_line");
    PressKey(WXK_RETURN);
  });
  IKwMsgBox one;
  one.DoModal(u"Ready!", u"Info | SSH2", MB_OK, nullptr);
  EXPECT_LT(shortHeight, initialHeight);

  std::u16string text;
  for (int i = 1; i <= 300; ++i) text += u"line " + ToU16String(wxString::Format("%d", i)) + u"\n";
  // No line feed after this one, so the text has 300 + 1 = 301 lines, the count checked below.
  text += u"last line";
  int longHeight = 0;
  bool caretAtEnd = false;
  int lines = 0;
  WhenModalShown([&](wxDialog& d) {
    auto* edit = static_cast<wxTextCtrl*>(d.FindWindow(kTextEditId));
    uitest::Pump(50);
    longHeight = d.GetSize().y;
    caretAtEnd = edit->GetInsertionPoint() == edit->GetLastPosition();
    lines = edit->GetNumberOfLines();
    uitest::Capture(&d, "msgbox_300_lines");
    PressKey(WXK_ESCAPE);
  });
  IKwMsgBox many;
  EXPECT_EQ(many.DoModal(text.c_str(), u"Banner | SSH2", MB_OK, nullptr), IDCANCEL);
  // Whole-number division: a screen 1024 high gives 2048 / 3 = 682.
  EXPECT_EQ(longHeight, IKwMetrics::Current().cyScreen * 2 / 3);
  EXPECT_TRUE(caretAtEnd);
  EXPECT_EQ(lines, 301);
}

TEST(MsgBox, BareLineFeedsBecomeLinesAndCrLfTextStaysAsItIs) {
  std::u16string bare, mixed;
  // The first pass has only bare line feeds, the second one CR LF pair and one bare line feed.
  for (int i = 0; i < 2; ++i) {
    WhenModalShown([&, i](wxDialog& d) {
      auto* edit = static_cast<wxTextCtrl*>(d.FindWindow(kTextEditId));
      (i == 0 ? bare : mixed) = ToU16String(edit->GetValue());
      PressKey(WXK_RETURN);
    });
    IKwMsgBox box;
    box.DoModal(i == 0 ? u"one\ntwo\nthree" : u"one\r\ntwo\nthree", nullptr, MB_OK, nullptr);
  }
  // Each bare line feed becomes CR LF, and the box adds a space at the end.
  EXPECT_EQ(bare, u"one\r\ntwo\r\nthree ");
  // A single CR LF is enough for the text to be left alone, so the bare line feed after "two"
  // stays. The closing space is added here too.
  EXPECT_EQ(mixed, u"one\r\ntwo\nthree ");
}

}  // namespace
}  // namespace qvn
