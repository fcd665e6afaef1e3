#pragma once
// IKwStaticToolBar: a toolbar placed directly in a dialog (not docked in a
// frame), painted with a band that looks continuous across the whole parent,
// a vertical gradient behind its buttons and a one-pixel line at its
// bottom. One control of the row (the main window's profile box) may be
// stretched over the width the buttons leave free.

#include <wx/aui/auibar.h>

namespace qvn {

class IKwToolBarArt : public wxAuiDefaultToolBarArt {
 public:
  wxAuiToolBarArt* Clone() override { return new IKwToolBarArt(*this); }
  void DrawBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
  void DrawPlainBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override {
    DrawBackground(dc, window, rect);
  }

  // The three parts, in the bar's client coordinates (for the painter and
  // its test): the parent-wide band, the gradient behind the buttons, the
  // bottom line.
  static wxRect BandRect(wxWindow* bar);
  static wxRect ButtonGradientRect(wxWindow* bar);
  static wxRect BottomLineRect(wxWindow* bar);
  static wxColour BottomLineColour();
};

class IKwStaticToolBar : public wxAuiToolBar {
 public:
  // (The framework's toolbar id 0xE800 is beyond wx's id range; the bar
  // takes any id, wxID_ANY by default.)
  IKwStaticToolBar(wxWindow* parent, wxWindowID id = wxID_ANY, long style = wxAUI_TB_HORZ_LAYOUT);

  // The control tool that takes the free width of the row (0: none).
  void SetStretchedControl(int toolId) { stretched_ = toolId; }
  int stretchedControl() const { return stretched_; }

 private:
  int stretched_ = 0;
};

// Lays the bar out for the width (the parent's client width when negative)
// on one row, moves it to (0, 0) at that width and its height, repaints it,
// and gives the height.
int SizeToolBarToWidth(int width, IKwStaticToolBar* bar);

}  // namespace qvn
