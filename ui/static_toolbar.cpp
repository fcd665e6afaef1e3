/*
 * Paints a toolbar's background in three layers and fits the bar to a given width. The art
 * provider works out the band, the button gradient and the bottom line from the bar's current
 * geometry at each paint. SizeToolBarToWidth measures the row, gives the stretched control the
 * rest, then sizes the bar.
 */
#include "ui/static_toolbar.h"

#include <algorithm>

#include <wx/dc.h>

#include "ui/drawing_helpers.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"

namespace qvn {
// The parent's screen rectangle moved into the bar's coordinates: for a bar 100 pixels in from the
// parent's left edge the band starts at x = -100. The width is at least half of cxFullScreen.
wxRect IKwToolBarArt::BandRect(wxWindow* bar) {
  wxWindow* parent = bar->GetParent();
  wxRect band = parent ? parent->GetScreenRect() : bar->GetScreenRect();
  band.SetPosition(bar->ScreenToClient(band.GetPosition()));
  band.width = std::max(band.width, IKwMetrics::Current().cxFullScreen / 2);
  return band;
}

// The first visible tool sets the lower edge. With its last row at 25 in a bar 32 high, bottom is
// 27 and the gradient covers rows 1 to 26; without such a tool it ends at the client height.
wxRect IKwToolBarArt::ButtonGradientRect(wxWindow* bar) {
  wxSize client = bar->GetClientSize();
  int bottom = client.y;
  if (auto* toolbar = dynamic_cast<wxAuiToolBar*>(bar)) {
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
      wxAuiToolBarItem* item = toolbar->FindToolByIndex(static_cast<int>(i));
      if (!item || !toolbar->GetToolFitsByIndex(static_cast<int>(i))) continue;
      wxRect r = toolbar->GetToolRect(item->GetId());
      if (r.IsEmpty()) continue;
      bottom = std::min(client.y, r.GetBottom() + 2);
      break;
    }
  }
  return wxRect(0, 1, client.x, std::max(bottom - 1, 0));
}

wxRect IKwToolBarArt::BottomLineRect(wxWindow* bar) {
  wxSize client = bar->GetClientSize();
  return wxRect(0, client.y - 1, client.x, 1);
}

wxColour IKwToolBarArt::BottomLineColour() { return GetSysColor(COLOR_BTNSHADOW); }

void IKwToolBarArt::DrawBackground(wxDC& dc, wxWindow* window, const wxRect&) {
  wxColour face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  wxSize client = window->GetClientSize();
  {
    // The band runs across the whole parent, so bars side by side match.
    wxDCClipper clip(dc, wxRect(wxPoint(0, 0), client));
    dc.GradientFillLinear(BandRect(window), BlendColours(face, light, 0.6), face, wxEAST);
  }
  dc.GradientFillLinear(ButtonGradientRect(window), BlendColours(face, light, 0.85), BlendColours(face, light, 0.2), wxSOUTH);
  dc.SetPen(wxPen(BottomLineColour()));
  wxRect line = BottomLineRect(window);
  // DrawLine leaves out its end point, hence the + 1.
  dc.DrawLine(line.x, line.y, line.GetRight() + 1, line.y);
}

IKwStaticToolBar::IKwStaticToolBar(wxWindow* parent, wxWindowID id, long style)
    : wxAuiToolBar(parent, id, wxPoint(0, 0), wxDefaultSize, style | wxAUI_TB_HORIZONTAL) {
  // The toolbar takes ownership of the art provider and deletes it.
  SetArtProvider(new IKwToolBarArt);
}

int SizeToolBarToWidth(int width, IKwStaticToolBar* bar) {
  if (!bar) return 0;
  if (width < 0) width = bar->GetParent() ? bar->GetParent()->GetClientSize().x : 0;
  if (int id = bar->stretchedControl()) {
    wxAuiToolBarItem* item = bar->FindTool(id);
    wxWindow* control = item ? item->GetWindow() : nullptr;
    if (control) {
      // The other tools' width first, then the control takes what is left.
      int least = 20;
      // Shrinking the control to a known 20 first lets the best size reveal the other tools'
      // width: a best size of 120 means 100 for the others, so a width of 300 leaves 198. The
      // second Realize applies that new minimum.
      item->SetMinSize(wxSize(least, control->GetSize().y));
      bar->Realize();
      int others = bar->GetBestSize().x - least;
      int free = std::max(width - others - 2, least);
      item->SetMinSize(wxSize(free, control->GetSize().y));
      control->SetSize(free, control->GetSize().y);
    }
  }
  bar->Realize();
  int height = bar->GetBestSize().y;
  bar->SetSize(0, 0, width, height);
  bar->Refresh();
  return height;
}

}  // namespace qvn
