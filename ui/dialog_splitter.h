#pragma once
// The splitter window hosted in a dialog (the profile editor's two panes).
// Commands and notifications from the panes that the splitter does not
// handle reach the dialog as wx events do anyway (they travel up to the
// top-level window). IKwDialogSplitterWnd adds the active pane by keyboard
// focus, a bar width of its own, and grip dots drawn on its bar.

#include <vector>

#include <wx/gdicmn.h>
#include <wx/splitter.h>

namespace qvn {

class IKwSplitterWnd : public wxSplitterWindow {
 public:
  using wxSplitterWindow::wxSplitterWindow;
};

// The dots of a grip on a bar: each a 2 x 2 dot and a 2 x 2 highlight one
// pixel right of and below it, 18 of them 4 pixels apart along a 70-pixel
// run centred on the bar; a vertical bar when its width is the bar width.
struct GripDot {
  wxPoint dot;
  wxPoint highlight;
};
std::vector<GripDot> SplitterGripDots(const wxRect& bar, bool vertical, int borderSize);

class IKwDialogSplitterWnd : public IKwSplitterWnd {
 public:
  IKwDialogSplitterWnd(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxSP_3D | wxSP_LIVE_UPDATE);

  // The pane holding the keyboard focus (the focused window itself or one
  // inside it), with its row and column; none otherwise.
  wxWindow* GetActivePane(int* row = nullptr, int* column = nullptr) const;
  // Focuses the window, or the pane at the row and column.
  void SetActivePane(int row, int column, wxWindow* window = nullptr);

  // The bar's width in pixels (the theme's own while 0).
  void SetBarWidth(int pixels);
  int barWidth() const { return barWidth_; }

  // The bar between the panes, in the splitter's client coordinates.
  wxRect BarRect() const;

 protected:
  void DrawSash(wxDC& dc) override;

 private:
  int barWidth_ = 0;
};

}  // namespace qvn
