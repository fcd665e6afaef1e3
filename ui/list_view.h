#pragma once
// IKwListView: the port-mapping list under a painted caption strip. The
// parent defines the columns and rows; the list shows a cell's whole text in
// a tip when the cell is too narrow for it.

#include <optional>
#include <string>

#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

class wxDC;
class wxPopupWindow;
class wxStaticText;

namespace qvn {

// Where the tip of a cell goes, or nothing when the text fits: a label
// rectangle narrower than the text width plus 12 border widths is widened to
// exactly that and shrunk by one border width at both sides.
std::optional<wxRect> CellTipRect(const wxRect& label, int textWidth, int cxBorder);

// The column of a list-area x (scrolled), from the column widths; -1 past the
// last column.
int ColumnAt(const int* widths, int count, int x);

class IKwListView {
 public:
  class IKwListCtrl : public wxListCtrl {
   public:
    IKwListCtrl(wxWindow* parent, wxWindowID id);
    ~IKwListCtrl() override;

    // The tip shown now (for tests), or none.
    wxPopupWindow* tip() const { return tipShown_ ? tip_ : nullptr; }
    int tipMarginX() const { return tipMarginX_; }
    int tipMarginY() const { return tipMarginY_; }

   private:
    void OnMotion(wxMouseEvent& event);
    void HideTip();
    wxPopupWindow* tip_ = nullptr;
    wxStaticText* tipText_ = nullptr;
    wxTimer showTimer_;
    wxTimer hideTimer_;
    wxRect pendingRect_;
    wxString pendingText_;
    long tipRow_ = -1;
    int tipColumn_ = -1;
    bool tipShown_ = false;
    int tipMarginX_ = 4;
    int tipMarginY_ = 2;
  };

  IKwListView() = default;
  // The list as a child of the parent (report view, selection always shown).
  bool Create(wxWindow* parent);
  // Image 171 split into 16 x 16 images (masked by its corner colour) as the
  // list's small images, replacing any it had; false without a list or image.
  bool LoadImageList();
  // The caption strip at the top of the rectangle, the list below it.
  void Layout(int x, int y, int width, int height);
  // Paints the strip; the parent calls it from its paint handler.
  void DrawCaption(wxDC& dc);
  void SetCaption(const char16_t* text);

  const std::u16string& caption() const { return caption_; }
  const wxRect& captionRect() const { return captionRect_; }
  IKwListCtrl* list() const { return list_; }

 private:
  std::u16string caption_;
  wxRect captionRect_;
  IKwListCtrl* list_ = nullptr;
};

}  // namespace qvn
