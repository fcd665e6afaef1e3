// The system message box behind MessageBoxW: the Windows button sets, what
// Escape and the close box answer, the default button, and where it opens.

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/system_message_box.h"
#include "ui/window_placement.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::ClickButton;
using uitest::PressKey;
using uitest::WhenModalShown;

struct SetCase {
  uint32_t style;
  std::vector<int32_t> buttons;
  int32_t onClose;  // 0: Escape and the close box do nothing
};

const SetCase kSets[] = {
    {MB_OK, {IDOK}, IDOK},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, IDCANCEL},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 0},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL},
    {MB_YESNO, {IDYES, IDNO}, 0},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDCANCEL},
    {6, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, IDCANCEL},
    {0x0F, {IDOK}, IDOK},  // an unknown set shows OK
};

TEST(SystemMessageBoxRules, ButtonSetsAndCloseAnswers) {
  for (const SetCase& c : kSets) {
    SystemBoxButtons b = SystemMessageBoxButtons(c.style | MB_ICONQUESTION);
    EXPECT_EQ(std::vector<int32_t>(b.ids, b.ids + b.count), c.buttons) << c.style;
    EXPECT_EQ(b.closeResult, c.onClose) << c.style;
  }
  EXPECT_EQ(SystemMessageBoxDefaultIndex(MB_YESNO, 2), 0);
  EXPECT_EQ(SystemMessageBoxDefaultIndex(MB_YESNO | MB_DEFBUTTON2, 2), 1);
  EXPECT_EQ(SystemMessageBoxDefaultIndex(MB_YESNO | 0x200, 2), 0);  // a third button the set lacks
}

TEST(PlacementRules, BoxIsCentredThenHeldInsideTheScreen) {
  const wxRect screen(0, 0, 1280, 1024);
  const wxSize box(200, 100);
  struct Case {
    wxRect reference;
    wxPoint expected;
  };
  const Case cases[] = {
      {wxRect(100, 100, 400, 300), wxPoint(200, 200)},     // centred
      {wxRect(1200, 100, 200, 100), wxPoint(1080, 100)},   // right edge pulled back
      {wxRect(100, 1000, 200, 100), wxPoint(100, 924)},    // bottom edge pulled back
      {wxRect(-300, -300, 100, 100), wxPoint(0, 0)},       // left and top edges
      {screen, wxPoint(540, 462)},                         // no window: the screen
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceBoxInScreen(box, c.reference, screen), c.expected) << c.reference.x;
  // Larger than the screen: the right edge is met first, then the left wins.
  EXPECT_EQ(PlaceBoxInScreen(wxSize(1500, 100), wxRect(0, 0, 100, 100), screen).x, 0);
  // A second virtual screen to the left of the first.
  EXPECT_EQ(PlaceBoxInScreen(box, wxRect(-1000, 0, 10, 10), wxRect(-1280, 0, 2560, 1024)).x, -1095);
}

// Every set shows its buttons; Escape and the close box answer per set.
TEST(SystemMessageBox, EscapeAndCloseBoxFollowTheSet) {
  for (const SetCase& c : kSets) {
    for (int how = 0; how < 2; ++how) {
      bool sawButtons = false;
      WhenModalShown([&](wxDialog& d) {
        sawButtons = true;
        for (int32_t id : c.buttons) sawButtons = sawButtons && d.FindWindow(id);
        if (how == 0) {
          PressKey(WXK_ESCAPE);
        } else {
          d.Close();
          uitest::Pump(50);
        }
        // Where neither ends the box, the user still must choose.
        if (c.onClose == 0) {
          EXPECT_TRUE(d.IsShown());
          ClickButton(d, c.buttons.back());
        }
      });
      int32_t r = MessageBoxW(nullptr, u"Proceed?", u"Sets", c.style);
      EXPECT_TRUE(sawButtons) << c.style;
      EXPECT_EQ(r, c.onClose ? c.onClose : c.buttons.back()) << "style " << c.style << (how ? " close" : " escape");
    }
  }
}

TEST(SystemMessageBox, EnterAnswersTheDefaultButtonAndTheBoxSitsOverItsOwner) {
  wxFrame owner(nullptr, wxID_ANY, "Owner", wxPoint(100, 80), wxSize(600, 400));
  owner.Show();
  uitest::Pump(100);
  wxRect box;
  WhenModalShown([&](wxDialog& d) {
    box = d.GetScreenRect();
    uitest::Capture(&d, "system_message_box_yesnocancel");
    PressKey(WXK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(&owner, u"Replace the existing file?\nIt will be lost.", u"Confirm | QVN (Quorvane)",
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  wxRect o = owner.GetScreenRect();
  EXPECT_NEAR(box.x + box.width / 2, o.x + o.width / 2, 2);
  EXPECT_NEAR(box.y + box.height / 2, o.y + o.height / 2, 2);

  WhenModalShown([](wxDialog&) { PressKey(WXK_RETURN); });
  EXPECT_EQ(MessageBoxW(&owner, u"Done.", u"Info", MB_OK | MB_ICONINFORMATION), IDOK);
}

}  // namespace
}  // namespace qvn
