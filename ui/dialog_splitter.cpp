/*
 * Gives a splitter its own bar width, grip dots on the bar and access to its panes by keyboard
 * focus. The width takes a detour: SetBarWidth only stores it, and the toolkit gets it back by
 * asking the process-wide renderer, which the first splitter constructed replaces. BarRect then
 * reads the resulting sash size, so DrawSash centres the dots on the bar as it really is.
 */
#include "ui/dialog_splitter.h"

#include <wx/dc.h>
#include <wx/renderer.h>

#include "ui/system_colours.h"

namespace qvn {

namespace {

// The toolkit takes every splitter's bar width from the renderer; this one
// answers for our splitters that set a width of their own and passes every
// other question on.
class BarWidthRenderer : public wxDelegateRendererNative {
 public:
  wxSplitterRenderParams GetSplitterParams(const wxWindow* window) override {
    wxSplitterRenderParams params = wxDelegateRendererNative::GetSplitterParams(window);
    // The renderer is asked about plain splitters too; the cast leaves those, and ours with no
    // width set, with the delegate's answer.
    if (auto* splitter = dynamic_cast<const IKwDialogSplitterWnd*>(window)) {
      if (splitter->barWidth() > 0) {
        return wxSplitterRenderParams(splitter->barWidth(), params.border, params.isHotSensitive);
      }
    }
    return params;
  }
};

// Runs its body once per process, since the renderer is shared by all windows. The
// default-constructed delegate forwards to wx's generic renderer, not to the one Set returns, so
// that one can be deleted.
void InstallBarWidthRenderer() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The renderer holder fills itself at its first use; after that, Set sticks.
  wxRendererNative::Get();
  // wx owns the renderer set here and frees it at exit.
  delete wxRendererNative::Set(new BarWidthRenderer);
}

}  // namespace

std::vector<GripDot> SplitterGripDots(const wxRect& bar, bool vertical, int borderSize) {
  std::vector<GripDot> dots;
  if (vertical) {
    // A bar 270 high starting at y 0 gets its dots at y 100, 104 and so on up to 168.
    int top = bar.y + (bar.height - 70) / 2;
    for (int y = top; y < top + 70; y += 4) {
      dots.push_back({wxPoint(bar.x + borderSize + 1, y), wxPoint(bar.x + borderSize + 2, y + 1)});
    }
  } else {
    int left = bar.x + (bar.width - 70) / 2;
    for (int x = left; x < left + 70; x += 4) {
      dots.push_back({wxPoint(x, bar.y + borderSize + 1), wxPoint(x + 1, bar.y + borderSize + 2)});
    }
  }
  return dots;
}

IKwDialogSplitterWnd::IKwDialogSplitterWnd(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                           const wxSize& size, long style)
    : IKwSplitterWnd(parent, id, position, size, style) {
  InstallBarWidthRenderer();
}

// Row and column are written only when a pane is found; a caller must not read them after a null
// result.
wxWindow* IKwDialogSplitterWnd::GetActivePane(int* row, int* column) const {
  wxWindow* focus = wxWindow::FindFocus();
  wxWindow* panes[2] = {GetWindow1(), GetWindow2()};
  for (int i = 0; i < 2; ++i) {
    wxWindow* pane = panes[i];
    if (!pane || !focus) continue;
    if (pane == focus || pane->IsDescendant(focus)) {
      bool vertical = GetSplitMode() == wxSPLIT_VERTICAL;
      if (row) *row = vertical ? 0 : i;
      if (column) *column = vertical ? i : 0;
      return pane;
    }
  }
  return nullptr;
}

void IKwDialogSplitterWnd::SetActivePane(int row, int column, wxWindow* window) {
  if (!window) {
    // Side-by-side panes differ by column, stacked ones by row; the other coordinate is ignored.
    int index = GetSplitMode() == wxSPLIT_VERTICAL ? column : row;
    window = index == 0 ? GetWindow1() : GetWindow2();
  }
  if (window) window->SetFocus();
}

void IKwDialogSplitterWnd::SetBarWidth(int pixels) {
  barWidth_ = pixels;
  // The panes must be laid out again, as their sizes depend on the bar's width.
  SizeWindows();
  Refresh();
}

wxRect IKwDialogSplitterWnd::BarRect() const {
  wxSize client = GetClientSize();
  int position = GetSashPosition(), size = GetSashSize();
  if (GetSplitMode() == wxSPLIT_VERTICAL) return wxRect(position, 0, size, client.y);
  return wxRect(0, position, client.x, size);
}

void IKwDialogSplitterWnd::DrawSash(wxDC& dc) {
  wxSplitterWindow::DrawSash(dc);
  if (!IsSplit()) return;
  wxRect bar = BarRect();
  bool vertical = GetSplitMode() == wxSPLIT_VERTICAL;
  dc.SetPen(*wxTRANSPARENT_PEN);
  wxBrush dotBrush(GetSysColor(COLOR_BTNSHADOW)), lightBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
  for (const GripDot& d : SplitterGripDots(bar, vertical, GetBorderSize())) {
    // The highlight goes first: the two squares share one pixel, which must end up in the shadow
    // colour.
    dc.SetBrush(lightBrush);
    dc.DrawRectangle(d.highlight.x, d.highlight.y, 2, 2);
    dc.SetBrush(dotBrush);
    dc.DrawRectangle(d.dot.x, d.dot.y, 2, 2);
  }
}

}  // namespace qvn
