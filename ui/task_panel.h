#pragma once
// IKwTaskPanel: the side panel of the main window, groups of text items
// under captions, drawn by us on a scrolled window, whose right edge the
// user drags to make it wider or narrower. The owner learns of every
// accepted drag step (code 1001, then it lays its window out again) and of
// a right click on an item (code 2) through QVN_EVT_TASK_PANEL.

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/scrolwin.h>

#include "foundation/task_panel_width.h"

namespace qvn {

// A wxCommandEvent sent to the panel and on up to its parent: GetInt() is
// the code, GetExtraLong() the item's id and GetClientData() the item for
// code 2.
wxDECLARE_EVENT(QVN_EVT_TASK_PANEL, wxCommandEvent);
inline constexpr int kTaskPanelItemRightClick = 2;
inline constexpr int kTaskPanelWidthDragged = 1001;

// The width of the grip at the panel's right edge: half the panel's right
// margin, or 2 border widths when that half is 0 or less.
int TaskPanelGripWidth(int rightMargin, int cxBorder);
// A dragged width is taken only within AcceptTaskPanelWidth.

class IKwTaskPanel : public wxScrolledWindow {
 public:
  struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  // The looks the layout is written in.
  struct PaintManager {
    Margins itemMargins{4, 2, 4, 2};         // around every item
    Margins groupInnerMargins{8, 6, 8, 6};   // inside a group's body
    Margins panelMargins{10, 10, 10, 10};    // around the groups
    int groupSpacing = 12;
    int captionHeight = 24;
  };

  class Item {
   public:
    Item(int id, const wxString& caption) : id(id), caption(caption) {}
    void SetMargins(int left, int top, int right, int bottom) { margins = {left, top, right, bottom}; }
    int id;
    wxString caption;  // "\n" starts a new line
    bool bold = false;
    Margins margins;   // added to the paint manager's item margins
    wxRect rect;       // where the text was laid out (panel coordinates)
  };

  class Group {
   public:
    Group(int id, const wxString& caption) : id(id), caption(caption) {}
    Item* AddItem(int itemId, const wxString& text);
    Item* FindItem(int itemId);
    void RemoveAllItems() { items.clear(); }
    int id;
    wxString caption;
    int iconId = 0;           // an image given to SetImage, 0 for none
    bool special = false;     // the emphasised caption style
    bool expandable = true;   // a click on the caption folds the group
    bool expanded = true;
    std::vector<std::unique_ptr<Item>> items;
    wxRect captionRect;
    wxRect bodyRect;
  };

  IKwTaskPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

  Group* FindGroup(int id);
  Group* AddGroup(int id, const wxString& caption);
  size_t GetGroupCount() const { return groups_.size(); }
  Group* GetGroup(size_t index) { return groups_[index].get(); }
  // The images the groups name by their own numbers.
  void SetImage(int id, const wxBitmap& image);
  PaintManager& GetPaintManager() { return paint_; }
  // Lays the groups out again and repaints.
  void Reposition();

  wxRect GripRect() const;
  bool IsResizing() const { return resizing_; }
  Item* ItemAt(const wxPoint& point);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);
  void EndResizing();
  void Notify(int code, Item* item);

  std::vector<std::unique_ptr<Group>> groups_;
  std::vector<std::pair<int, wxBitmap>> images_;
  PaintManager paint_;
  bool resizing_ = false;
  int lastX_ = 0;
};

// Tightens a caption item and the value item under it: the caption's bottom
// margin becomes minus the paint manager's bottom item margin, the value's
// three times that margin; without a value the caption takes the latter.
void SetTaskItemPairMargins(IKwTaskPanel::Item* value, IKwTaskPanel* panel, IKwTaskPanel::Item* caption);

}  // namespace qvn
