// The small helpers every dialog shares: captions of the system box, the
// button row, appending text, fitting a dialog's height, the clipboard, the
// size grip, centring and the two drawing helpers.

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/clipboard_text.h"
#include "ui/drawing_helpers.h"
#include "ui/edit_text.h"
#include "ui/show_message_box.h"
#include "ui/size_grip.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(CaptionRules, TitlePlusProductUnlessItNamesIt) {
  EXPECT_EQ(ComposeMessageBoxCaption(u"Options"), u"Options | QVN (Quorvane)");
  EXPECT_EQ(ComposeMessageBoxCaption(u"QVN | Quorvane"), u"QVN | Quorvane");
  EXPECT_EQ(ComposeMessageBoxCaption(u"qvn (QUORVANE)"), u"qvn (QUORVANE)");
  EXPECT_EQ(ComposeMessageBoxCaption(u""), u"QVN (Quorvane)");
}

TEST(ButtonRowRules, CancelAtTheRightOkLeftOfItSameSize) {
  IKwMetrics m = IKwMetrics::Fallback();  // caption 22, menu 20, dialog frame 3
  ButtonRowPlan plan = PlanButtonRow(2, 400, 300, true, wxSize(40, 17), wxSize(), 0, m);
  EXPECT_EQ(plan.button, wxSize(40 + 57, 30));
  EXPECT_EQ(plan.rects[1], wxRect(400 - 97 - 15, 300 - 30 - 15, 97, 30));  // Cancel
  EXPECT_EQ(plan.rects[0], wxRect(400 - 97 - 15 - 97 - 3, 255, 97, 30));  // OK
  EXPECT_EQ(plan.height, 60);

  // Short captions: the least sizes win (2.7 captions wide, a menu high).
  plan = PlanButtonRow(1, 100, 100, true, wxSize(10, 8), wxSize(), 0, m);
  EXPECT_EQ(plan.button, wxSize(59, 20));
  // The toolkit's least button height is a floor too.
  plan = PlanButtonRow(1, 100, 100, true, wxSize(10, 8), wxSize(), 34, m);
  EXPECT_EQ(plan.button.y, 34);
  // Without measuring, the first button's size stays.
  plan = PlanButtonRow(3, 500, 200, false, wxSize(), wxSize(80, 24), 0, m);
  EXPECT_EQ(plan.rects[0], wxRect(500 - 12 - 80 - 2 * 83, 200 - 24 - 12, 80, 24));
  EXPECT_EQ(plan.height, 48);
}

TEST(AppendEditRules, LineEndsAndTheTrailingSpace) {
  struct Case {
    std::u16string current;
    const char16_t* text;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"", u"one\ntwo", u"one\r\ntwo "},
      {u"", u"one\ntwo\n", u"one\r\ntwo\r\n"},        // ends on an empty line: no space
      {u"", u"a\r\nb\nc", u"a\r\nb\nc "},             // holds "\r\n": unchanged
      {u"old", u"\nnew", u"old\r\nnew "},
      {u"", nullptr, u""},
      {u"x ", u"", u"x  "},                           // the last line is not empty
  };
  for (const Case& c : cases) EXPECT_EQ(AppendedEditText(c.current, c.text), c.expected);
}

TEST(FitHeightRules, GrowsOrShrinksByTheDifferenceUpToTwoThirdsOfTheScreen) {
  // One line of 17 in a text area of 150: the dialog shrinks by 133.
  EXPECT_EQ(FitDialogHeight(255, 150, 17, 1, 1024).dialogHeight, 122);
  EXPECT_FALSE(FitDialogHeight(255, 150, 17, 1, 1024).capped);
  EXPECT_EQ(FitDialogHeight(255, 150, 17, 0, 1024).dialogHeight, 122);  // empty text: one line
  EXPECT_EQ(FitDialogHeight(255, 170, 17, 10, 1024).dialogHeight, 255);  // already fits
  FitHeight big = FitDialogHeight(255, 150, 17, 500, 1024);
  EXPECT_EQ(big.dialogHeight, 682);
  EXPECT_TRUE(big.capped);
}

TEST(WrapRules, LinesAfterWordWrapAsTheTextViewBreaksThem) {
  auto tenPerUnit = [](const std::u16string& piece) { return static_cast<int>(piece.size()) * 10; };
  struct Case {
    std::u16string text;
    int width;
    int lines;
  };
  const Case cases[] = {
      {u"", 100, 1},
      {u"a\n\nb", 100, 3},                // an empty paragraph is a line
      {u"a\r\nb\r\n", 100, 3},            // a final line break opens an empty line
      {u"aaaa bbbb", 50, 2},                // "aaaa " fills the line
      {u"aaaa bbbb", 90, 1},
      {u"ab:cd:ef", 30, 3},                 // fingerprints break after ':'
      {u"abcdefghij", 35, 4},               // too wide: between characters
      {u"x abcdefghij", 35, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(CountWrappedLines(c.text, c.width, tenPerUnit), c.lines) << c.width;
}

TEST(ShowMessageBox, CaptionComesFromTheOwnerChain) {
  uitest::ScriptedMessageBoxes boxes({IDYES});
  wxDialog options(nullptr, wxID_ANY, "Options");
  auto* panel = new wxPanel(&options);
  wxFrame main(nullptr, wxID_ANY, "QVN | Quorvane");
  EXPECT_EQ(ShowMessageBox(panel, u"Save?", MB_YESNO | MB_ICONQUESTION), IDYES);
  ShowMessageBox(&main, u"x", MB_OK);
  ShowMessageBox(nullptr, u"y", MB_ICONHAND);
  ASSERT_EQ(boxes.calls().size(), 3u);
  EXPECT_EQ(boxes.calls()[0].caption, u"Options | QVN (Quorvane)");
  EXPECT_EQ(boxes.calls()[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes.calls()[1].caption, u"QVN | Quorvane");
  EXPECT_EQ(boxes.calls()[2].caption, u"QVN (Quorvane)");
}

TEST(ShowMessageBox, ResourceMessageAddsTheDetailAndSkipsMissingTexts) {
  uitest::ScriptedMessageBoxes boxes;
  ShowResourceMessage(2, u"code 5", nullptr);
  ShowResourceMessage(2, u"", nullptr);
  ShowResourceMessage(0xFFFFFFF0u, u"never shown", nullptr);
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text, u"Cancel\n(code 5) ");
  EXPECT_EQ(boxes.calls()[0].style, MB_ICONHAND);
  EXPECT_EQ(boxes.calls()[1].text, u"Cancel");
}

TEST(Clipboard, TextRoundTrips) {
  const char16_t* text = u"10.0.0.2\r\n127.0.0.1\r\n\u00e9";
  ASSERT_TRUE(CopyTextToClipboard(text, nullptr));
  wxTextDataObject data;
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->GetData(data));
  wxTheClipboard->Close();
  EXPECT_EQ(ToU16String(data.GetText()), std::u16string(text));
  // No text: the clipboard is taken and holds no text any more.
  ASSERT_TRUE(CopyTextToClipboard(nullptr, nullptr));
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject after;
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) wxTheClipboard->GetData(after);
  wxTheClipboard->Close();
  EXPECT_TRUE(after.GetText().empty());
}

TEST(WindowPlacement, CentresOnTheParentAndLeavesAnOrphanAlone) {
  wxFrame parent(nullptr, wxID_ANY, "parent", wxPoint(50, 40), wxSize(600, 500));
  parent.Show();
  wxDialog child(&parent, wxID_ANY, "child", wxPoint(0, 0), wxSize(200, 100));
  uitest::Pump(50);
  CenterWindowOnParent(&child);
  wxRect p = parent.GetScreenRect(), c = child.GetRect();
  EXPECT_EQ(c.x, p.x + (p.width - c.width) / 2);
  EXPECT_EQ(c.y, p.y + (p.height - c.height) / 2);
  wxDialog orphan(nullptr, wxID_ANY, "orphan", wxPoint(7, 9), wxSize(100, 100));
  CenterWindowOnParent(&orphan);
  EXPECT_EQ(orphan.GetPosition(), wxPoint(7, 9));
}

TEST(DrawingHelpers, GradientRunsLeftToRightAndCornerColourIsPixelZero) {
  wxBitmap bitmap(100, 10, 24);
  {
    wxMemoryDC dc(bitmap);
    FillHorizontalGradient(dc, wxRect(0, 0, 100, 10), wxColour(0, 0, 0), wxColour(200, 100, 0));
  }
  wxImage image = bitmap.ConvertToImage();
  EXPECT_LT(image.GetRed(1, 5), 10);
  EXPECT_GT(image.GetRed(98, 5), 190);
  EXPECT_NEAR(image.GetRed(50, 5), 100, 8);
  wxImage corner(4, 4);
  corner.SetRGB(wxRect(0, 0, 4, 4), 1, 2, 3);
  corner.SetRGB(0, 0, 255, 0, 255);
  EXPECT_EQ(GetBitmapCornerColor(wxBitmap(corner)), wxColour(255, 0, 255));
}

TEST(SizeGrip, SitsInTheCornerAndDraggingItResizesTheDialog) {
  wxDialog dialog(nullptr, wxID_ANY, "grip", wxPoint(100, 100), wxSize(300, 200), wxRESIZE_BORDER | wxCAPTION);
  new wxPanel(&dialog, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));  // a lone child would fill the dialog
  IKwHeldWindow grip = CreateSizeGrip(&dialog);
  IKwMetrics m = IKwMetrics::Current();
  PlaceSizeGrip(&dialog, grip.get(), m);
  dialog.Show();
  uitest::Pump(100);
  wxSize client = dialog.GetClientSize();
  EXPECT_EQ(grip->GetRect(), wxRect(client.x - m.cxVScroll, client.y - m.cyHScroll, m.cxVScroll, m.cyHScroll));
  uitest::Capture(&dialog, "size_grip");
  wxSize before = dialog.GetSize();
  wxUIActionSimulator sim;
  wxPoint at = uitest::CentreOf(grip.get());
  sim.MouseMove(at);
  uitest::Pump(30);
  sim.MouseDown();
  uitest::Pump(30);
  sim.MouseMove(at + wxPoint(60, 40));
  uitest::Pump(60);
  sim.MouseUp();
  uitest::Pump(60);
  EXPECT_EQ(dialog.GetSize(), before + wxSize(60, 40));
  DestroyHeldWindow(grip);
  EXPECT_FALSE(grip);
  DestroyHeldWindow(grip);  // nothing held: nothing happens
}

}  // namespace
}  // namespace qvn
