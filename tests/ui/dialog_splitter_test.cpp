// The splitter in a dialog: commands from a pane reach the dialog, the
// active pane follows the keyboard focus, the bar has the width asked and
// carries its grip dots.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "ui/dialog_splitter.h"
#include "ui/system_colours.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

// Pure geometry, no window needed. The 70 pixels are 68 from the first dot to the last plus 2 for
// the last dot with its highlight, so the run starts at (400 - 70) / 2 = 165.
TEST(SplitterGripRules, EighteenDotsAlongSeventyPixelsCentredOnTheBar) {
  std::vector<GripDot> v = SplitterGripDots(wxRect(330, 0, 8, 400), true, 2);
  ASSERT_EQ(v.size(), 18u);
  EXPECT_EQ(v[0].dot, wxPoint(333, 165));
  EXPECT_EQ(v[0].highlight, wxPoint(334, 166));
  EXPECT_EQ(v[17].dot, wxPoint(333, 165 + 68));
  // A horizontal bar swaps the axes: the run starts at x = (500 - 70) / 2 = 215, and the smaller
  // last argument moves the dots from 3 to 2 pixels into the bar.
  std::vector<GripDot> h = SplitterGripDots(wxRect(0, 100, 500, 8), false, 1);
  ASSERT_EQ(h.size(), 18u);
  EXPECT_EQ(h[0].dot, wxPoint(215, 102));
  EXPECT_EQ(h[0].highlight, wxPoint(216, 103));
}

TEST(DialogSplitter, PanesCommandsFocusBarWidthAndDots) {
  wxDialog dialog(nullptr, wxID_ANY, "Profile", wxPoint(50, 50), wxSize(640, 400), wxRESIZE_BORDER);
  auto* splitter = new IKwDialogSplitterWnd(&dialog, wxID_ANY, wxPoint(0, 0), wxSize(640, 360));
  auto* left = new wxPanel(splitter);
  auto* grid = new wxTextCtrl(left, wxID_ANY, "grid", wxPoint(5, 5), wxSize(200, 30));
  auto* right = new wxPanel(splitter);
  auto* add = new wxButton(right, 780, "Add", wxPoint(5, 5));
  splitter->SplitVertically(left, right, 330);
  splitter->SetBarWidth(8);
  // A second child stops the dialog from stretching the splitter over its whole client area, as
  // wxWidgets does with an only child.
  new wxWindow(&dialog, wxID_ANY, wxPoint(0, 362), wxSize(10, 10));
  int command = 0;
  // Command events travel up the parent chain, so this handler sees the click only if the right
  // pane and the splitter let it pass.
  dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { command = e.GetId(); });
  dialog.Show();
  uitest::Pump(100);

  EXPECT_EQ(splitter->GetSashSize(), 8);
  EXPECT_EQ(splitter->BarRect(), wxRect(330, 0, 8, splitter->GetClientSize().y));

  uitest::ClickAt(uitest::CentreOf(add));
  EXPECT_TRUE(uitest::PumpUntil([&] { return command == 780; }));

  // The focus goes to a control inside the pane, yet the active pane must be the panel that holds
  // it.
  grid->SetFocus();
  uitest::Pump(30);
  int row = -1, column = -1;
  EXPECT_EQ(splitter->GetActivePane(&row, &column), left);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 0);
  splitter->SetActivePane(0, 1);
  uitest::Pump(30);
  EXPECT_EQ(splitter->GetActivePane(&row, &column), right);
  EXPECT_EQ(column, 1);

  splitter->Refresh();
  wxImage shot = uitest::Capture(splitter, "dialog_splitter");
  // The expected position comes from the same function the first test pins down, so only the
  // painted colour is in question here.
  GripDot first = SplitterGripDots(splitter->BarRect(), true, splitter->GetBorderSize())[0];
  EXPECT_EQ(wxColour(shot.GetRed(first.dot.x, first.dot.y), shot.GetGreen(first.dot.x, first.dot.y),
                     shot.GetBlue(first.dot.x, first.dot.y)),
            GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace
}  // namespace qvn
