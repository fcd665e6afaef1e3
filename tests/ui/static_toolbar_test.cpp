// The toolbar placed in a dialog: as wide as the parent, one row, its
// stretched control taking the free width, the band painted across the
// parent and the shadow line at its bottom.

#include <gtest/gtest.h>
#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/dialog.h>

#include "ui/static_toolbar.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(StaticToolBar, FillsTheParentsWidthWithTheControlStretchedAndTheLinePainted) {
  wxDialog dialog(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(40, 40), wxSize(560, 300), wxRESIZE_BORDER);
  auto* bar = new IKwStaticToolBar(&dialog);
  bar->AddTool(1500, "Address Book", wxArtProvider::GetBitmap(wxART_FOLDER, wxART_TOOLBAR, wxSize(16, 16)));
  auto* profiles = new wxComboBox(bar, 750, "Work/Office");
  bar->AddControl(profiles);
  bar->AddTool(1501, "Start", wxArtProvider::GetBitmap(wxART_GO_FORWARD, wxART_TOOLBAR, wxSize(16, 16)));
  bar->AddTool(1502, "Stop", wxArtProvider::GetBitmap(wxART_CROSS_MARK, wxART_TOOLBAR, wxSize(16, 16)));
  bar->SetStretchedControl(750);
  new wxWindow(&dialog, wxID_ANY, wxPoint(0, 100), wxSize(10, 10));  // not the only child
  dialog.Show();
  uitest::Pump(80);
  int height = SizeToolBarToWidth(-1, bar);
  uitest::Pump(80);
  EXPECT_GT(height, 16);
  EXPECT_EQ(bar->GetRect(), wxRect(0, 0, dialog.GetClientSize().x, height));
  // The free width went to the profile box: the last button ends near the
  // right edge.
  wxRect stop = bar->GetToolRect(1502);
  EXPECT_GT(profiles->GetSize().x, 250);
  EXPECT_GT(stop.GetRight(), dialog.GetClientSize().x - 40);
  EXPECT_TRUE(bar->GetToolFits(1502));

  wxImage shot = uitest::Capture(bar, "toolbar_main");
  wxRect line = IKwToolBarArt::BottomLineRect(bar);
  EXPECT_EQ(line, wxRect(0, height - 1, dialog.GetClientSize().x, 1));
  wxColour expected = IKwToolBarArt::BottomLineColour();
  for (int x : {2, line.width / 2}) {
    EXPECT_EQ(wxColour(shot.GetRed(x, line.y), shot.GetGreen(x, line.y), shot.GetBlue(x, line.y)), expected) << x;
  }
  // The band is laid over the whole parent, at least half a screen wide.
  EXPECT_GE(IKwToolBarArt::BandRect(bar).width, dialog.GetClientSize().x);

  // A narrower parent: the bar follows the width given.
  EXPECT_EQ(SizeToolBarToWidth(400, bar), height);
  EXPECT_EQ(bar->GetSize().x, 400);
}

}  // namespace
}  // namespace qvn
