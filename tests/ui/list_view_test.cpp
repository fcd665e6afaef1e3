// The port-mapping list: the caption strip painted by the parent, the
// list below it, the state images, and the tip of a cell too narrow for
// its text.

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/popupwin.h>

#include "ui/list_view.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(CellTipRules, OnlyATextWiderThanItsCellGetsATip) {
  // Fits: the label is at least the text plus 12 borders.
  EXPECT_FALSE(CellTipRect(wxRect(10, 5, 112, 18), 100, 1));
  // The text needs 100 + 12 * 1 = 112 and the cell has 111. The tip starts one border in, at 10 +
  // 1 = 11, is 100 + 10 * 1 = 110 wide, and keeps the cell's top and height.
  EXPECT_EQ(CellTipRect(wxRect(10, 5, 111, 18), 100, 1), wxRect(11, 5, 110, 18));
  // With a border of 2 the same sums give x = 0 + 2 and a width of 200 + 10 * 2 = 220.
  EXPECT_EQ(CellTipRect(wxRect(0, 0, 50, 20), 200, 2), wxRect(2, 0, 220, 20));
  const int widths[] = {80, 180};
  EXPECT_EQ(ColumnAt(widths, 2, 0), 0);
  EXPECT_EQ(ColumnAt(widths, 2, 79), 0);
  // A column owns its left edge but not its right one: 0 to 79 is the first, 80 to 259 the second.
  // 260, the sum of both widths, is already outside.
  EXPECT_EQ(ColumnAt(widths, 2, 80), 1);
  EXPECT_EQ(ColumnAt(widths, 2, 259), 1);
  EXPECT_EQ(ColumnAt(widths, 2, 260), -1);
  EXPECT_EQ(ColumnAt(widths, 2, -3), -1);
}

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new wxFrame(nullptr, wxID_ANY, "ports", wxPoint(40, 40), wxSize(420, 260));
    // Leaves the whole background to the paint handler, so wx does not erase the frame before the
    // strip is drawn.
    owner->SetBackgroundStyle(wxBG_STYLE_PAINT);
    owner->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(owner);
      // The strip is no window of its own, so it appears only if the owner draws it while
      // painting.
      view.DrawCaption(dc);
    });
    ASSERT_TRUE(view.Create(owner));
    wxListCtrl* list = view.list();
    list->AppendColumn("Port Number", wxLIST_FORMAT_LEFT, 80);
    list->AppendColumn("Description", wxLIST_FORMAT_LEFT, 180);
    owner->Show();
    uitest::Pump(50);
  }
  // The list goes with its parent frame, while view is a member of the fixture and outlives it.
  void TearDown() override { owner->Destroy(); }
  wxFrame* owner = nullptr;
  IKwListView view;
};

TEST_F(ListViewTest, CaptionStripAboveTheListWithTheStateImages) {
  ASSERT_TRUE(view.LoadImageList());
  wxImageList* images = view.list()->GetImageList(wxIMAGE_LIST_SMALL);
  ASSERT_TRUE(images);
  EXPECT_EQ(images->GetImageCount(), 2);
  EXPECT_EQ(images->GetSize(), wxSize(16, 16));
  EXPECT_TRUE(view.LoadImageList());  // again: replaces the old list
  wxListCtrl* list = view.list();
  list->InsertItem(0, "1080", 0);
  list->SetItem(0, 1, "Proxy Server Mode (SOCKS 4/5)");
  list->InsertItem(1, "3389", 1);
  list->SetItem(1, 1, "terminal.intranet (Port:3389) - Address already in use (10048)");
  list->InsertItem(2, "8080", 0);
  list->SetItem(2, 1, "intranet (Port:80)");
  view.SetCaption(u"Port Mappings (Active Sessions: 2)");
  wxSize client = owner->GetClientSize();
  view.Layout(0, 0, client.x, client.y);
  wxRect strip = view.captionRect();
  EXPECT_EQ(strip.x, 0);
  EXPECT_EQ(strip.width, client.x);
  EXPECT_GT(strip.height, 10);
  // The list gets exactly what the strip leaves: full width, starting at the strip's lower edge.
  EXPECT_EQ(list->GetRect(), wxRect(0, strip.height, client.x, client.y - strip.height));
  owner->Refresh();
  wxImage shot = uitest::Capture(owner, "port_list");
  // The strip is painted in the shadow colour, with text of the window
  // colour in it.
  wxColour shadow = GetSysColor(COLOR_3DSHADOW), text = GetSysColor(COLOR_WINDOW);
  // Close to the corner, where no caption text reaches.
  EXPECT_EQ(wxColour(shot.GetRed(1, 1), shot.GetGreen(1, 1), shot.GetBlue(1, 1)), shadow);
  int textPixels = 0;
  for (int x = 0; x < strip.width; ++x) {
    for (int y = 0; y < strip.height; ++y) {
      // The comparison adds 1 or 0. Only pixels of exactly the text colour count, so smoothed
      // letter edges are left out and the limit below is kept low.
      textPixels += wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)) == text;
    }
  }
  EXPECT_GT(textPixels, 50);
}

TEST_F(ListViewTest, ANarrowCellShowsItsWholeTextInATipAFittingOneNone) {
  wxListCtrl* list = view.list();
  list->InsertItem(0, "3389");
  list->SetItem(0, 1, "terminal-server.intranet.example (Port:3389) - Address already in use (10048)");
  list->InsertItem(1, "8080");
  list->SetItem(1, 1, "intranet");
  wxSize client = owner->GetClientSize();
  view.Layout(0, 0, client.x, client.y);
  uitest::Pump(50);
  wxRect narrow, fitting;
  ASSERT_TRUE(list->GetSubItemRect(0, 1, narrow, wxLIST_RECT_LABEL));
  ASSERT_TRUE(list->GetSubItemRect(1, 1, fitting, wxLIST_RECT_LABEL));
  // The fitting cell comes first, while no tip is up, and the wait of 400 ms is twice the tip's
  // delay, so a tip that was wrongly due would have appeared.
  uitest::MoveMouseTo(list->ClientToScreen(fitting.GetPosition() + wxPoint(20, fitting.height / 2)));
  uitest::Pump(400);
  EXPECT_FALSE(view.list()->tip());
  uitest::MoveMouseTo(list->ClientToScreen(narrow.GetPosition() + wxPoint(20, narrow.height / 2)));
  EXPECT_FALSE(view.list()->tip());  // not before 200 ms
  ASSERT_TRUE(uitest::PumpUntil([&] { return view.list()->tip() != nullptr; }, 3000));
  wxPopupWindow* tip = view.list()->tip();
  EXPECT_GT(tip->GetSize().x, narrow.width);
  // The tip is a window of its own and may reach beyond the frame, so the screen is captured over
  // both rectangles together.
  uitest::CaptureScreen(owner->GetScreenRect().Union(tip->GetScreenRect()), "port_list_cell_tip");
  // Moving off the rows hides it.
  uitest::MoveMouseTo(list->ClientToScreen(wxPoint(20, list->GetClientSize().y - 5)));
  EXPECT_TRUE(uitest::PumpUntil([&] { return view.list()->tip() == nullptr; }, 3000));
}

}  // namespace
}  // namespace qvn
