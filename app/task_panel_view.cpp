/*
 * Draws groups of captioned items in a scrolling panel and turns mouse positions back into items.
 * Arrange measures groups_ into placed_, one unscrolled rectangle per item, which OnPaint, ItemAt
 * and ItemRect then read. OnPaint adds up the group heights again for headers and frames, so
 * spacing changed in one has to be changed in the other. A strip at the right edge is a grip that
 * resizes the panel.
 */
#include "app/task_panel_view.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/app_images.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int kMargin = 6;       // around groups and items
constexpr int kItemMargin = 4;   // between items
constexpr int kRightMargin = 8;  // the grip takes half of it

// A pair's caption gets 0, so its value sits directly beneath it; a pair's value or a group's last
// item gets 12, and any other item 4.
int GapAfter(TaskItemSpacing spacing) {
  switch (spacing) {
    case TaskItemSpacing::kPairCaption: return 0;
    case TaskItemSpacing::kPairValue:
    case TaskItemSpacing::kGroupEnd: return 3 * kItemMargin;
    case TaskItemSpacing::kNormal: break;
  }
  return kItemMargin;
}

}  // namespace

TaskPanelView::TaskPanelView(wxWindow* parent, int32_t id, int width)
    : wxScrolledWindow(parent, id, wxPoint(0, 0), wxSize(width, 100), wxVSCROLL | wxTAB_TRAVERSAL | wxBORDER_NONE) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetScrollRate(0, 10);
  Bind(wxEVT_PAINT, &TaskPanelView::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &TaskPanelView::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &TaskPanelView::OnMouse, this);
  Bind(wxEVT_MOTION, &TaskPanelView::OnMouse, this);
  Bind(wxEVT_RIGHT_UP, &TaskPanelView::OnMouse, this);
  // Capture can be taken away without a button release; resetting dragX_ keeps later motion from
  // resizing the panel.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { dragX_ = -1; });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Refresh();
    e.Skip();
  });
}

void TaskPanelView::ShowGroup(const TaskGroup& group) {
  bool replaced = false;
  for (TaskGroup& g : groups_) {
    if (g.id == group.id) {
      // Replaced in place, so a group keeps its position when its content is updated. Ids stay
      // unique in groups_, which the matching by groupId in OnPaint relies on.
      g = group;
      replaced = true;
    }
  }
  if (!replaced) groups_.push_back(group);
  wxClientDC dc(this);
  Arrange(dc);
  Refresh();
}

int TaskPanelView::GripWidth() const {
  const int half = kRightMargin / 2;
  // With a margin of 8 this is 4; the border metric counts only if kRightMargin falls below 2.
  return half > 0 ? half : 2 * GetSystemMetrics(SM_CXBORDER);
}

// Lays the items out from the top (the header of each group, then its
// items) and sets the scrolled height.
void TaskPanelView::Arrange(wxDC& dc) {
  placed_.clear();
  const int width = GetClientSize().x - kRightMargin;
  int y = kMargin;
  wxFont normal = GetFont();
  wxFont bold = normal.Bold();
  for (const TaskGroup& g : groups_) {
    dc.SetFont(bold);
    // With a bold character height of 16 the header takes 24 and the gap below it 4, so the first
    // item of the first group starts at 6 + 28 = 34.
    y += dc.GetCharHeight() + 2 * kItemMargin + kItemMargin;
    for (size_t i = 0; i < g.items.size(); ++i) {
      const TaskItem& item = g.items[i];
      dc.SetFont(item.bold ? bold : normal);
      wxCoord w = 0, h = 0;
      dc.GetMultiLineTextExtent(ToWxString(item.caption.c_str()), &w, &h);
      // An empty caption can measure as 0 high; it still gets one line, so the items below do not
      // move up.
      if (h == 0) h = dc.GetCharHeight();
      placed_.push_back(Placed{g.id, i, item.id, wxRect(kMargin + kItemMargin, y, std::max(1, width - 2 * kMargin), h)});
      y += h + GapAfter(item.spacing);
    }
    y += kMargin;
  }
  SetVirtualSize(-1, y);
}

void TaskPanelView::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Shifts the origin by the scroll offset, so the unscrolled rectangles in placed_ can be drawn
  // as they are.
  DoPrepareDC(dc);
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // Measured again on each paint, since the size handler only refreshes and leaves the new width
  // to this call.
  Arrange(dc);
  const int width = GetClientSize().x - kRightMargin;
  wxFont normal = GetFont();
  wxFont bold = normal.Bold();
  int y = kMargin;
  size_t next = 0;
  for (const TaskGroup& g : groups_) {
    dc.SetFont(bold);
    const int header = dc.GetCharHeight() + 2 * kItemMargin;
    const wxColour headerColour =
        g.special ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT) : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetBrush(wxBrush(headerColour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(kMargin, y, width - kMargin, header);
    int textX = kMargin + kItemMargin;
    if (g.icon) {
      dc.DrawBitmap(AppBitmap(g.icon, 16), textX, y + (header - 16) / 2, true);
      textX += 16 + kItemMargin;
    }
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    dc.DrawText(ToWxString(g.caption.c_str()), textX, y + kItemMargin);
    const int bodyTop = y + header;
    int bodyBottom = bodyTop + kItemMargin;
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    // next runs on across the groups: placed_ has the same order as groups_, so each group takes
    // its own run of entries and an empty group takes none.
    for (; next < placed_.size() && placed_[next].groupId == g.id; ++next) {
      const TaskItem& item = g.items[placed_[next].index];
      dc.SetFont(item.bold ? bold : normal);
      // Drawn as text, so an "&" in a server's version is no mnemonic.
      dc.DrawText(ToWxString(item.caption.c_str()), placed_[next].rect.GetTopLeft());
      bodyBottom = placed_[next].rect.GetBottom() + GapAfter(item.spacing);
    }
    dc.SetPen(wxPen(headerColour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(kMargin, bodyTop, width - kMargin, bodyBottom - bodyTop);
    y = bodyBottom + kMargin;
  }
}

int32_t TaskPanelView::ItemAt(const wxPoint& point) const {
  const wxPoint logical = CalcUnscrolledPosition(point);
  for (const Placed& p : placed_) {
    if (p.rect.Contains(logical)) return p.itemId;
  }
  // 0 stands for no item, so an item whose id is 0 gets no right-click call.
  return 0;
}

wxRect TaskPanelView::ItemRect(int32_t groupId, size_t index) const {
  for (const Placed& p : placed_) {
    if (p.groupId == groupId && p.index == index) {
      wxRect r = p.rect;
      r.SetPosition(CalcScrolledPosition(r.GetPosition()));
      return r;
    }
  }
  // An empty rectangle means that the group or index has not been placed.
  return wxRect();
}

void TaskPanelView::OnMouse(wxMouseEvent& event) {
  const int x = event.GetX();
  const bool inGrip = x >= GetClientSize().x - GripWidth();
  if (event.GetEventType() == wxEVT_RIGHT_UP) {
    const int32_t id = ItemAt(event.GetPosition());
    if (id && onItemRightClick) onItemRightClick(id, ClientToScreen(event.GetPosition()));
    return;
  }
  if (event.LeftDown() && inGrip) {
    dragX_ = x;
    SetCursor(wxCursor(wxCURSOR_SIZEWE));
    // With the mouse captured, the drag goes on when the pointer leaves the narrow grip.
    CaptureMouse();
    return;
  }
  if (event.LeftUp()) {
    // Releasing without holding the capture is an error in wx, and the button may have gone down
    // outside the grip.
    if (HasCapture()) ReleaseMouse();
    dragX_ = -1;
    return;
  }
  if (event.Dragging() && dragX_ > 0) {
    // Within the bounds the layout keeps: wider than five scroll bars and
    // five scroll bars narrower than the window.
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const int width = GetSize().x + (x - dragX_);
    const int parentWidth = GetParent()->GetClientSize().x;
    // With scroll bars 16 wide and a parent 800 wide, widths from 81 to 719 are accepted.
    if (width > 5 * scroll && width < parentWidth - 5 * scroll) {
      SetSize(width, -1);
      // Moved only when a width is accepted, so after the pointer strays past a bound the edge
      // waits for it to come back. A panel 200 wide, dragged from x 197 to 207, becomes 210 wide
      // and goes on from 207.
      dragX_ = x;
      Refresh();
      if (onWidthDragged) onWidthDragged();
    }
    return;
  }
  SetCursor(inGrip ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
  event.Skip();
}

}  // namespace qvn
