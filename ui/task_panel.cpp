/*
 * Shows foldable groups of text items in a scrolling panel whose right edge can be dragged to
 * change its width. Reposition computes the caption, body and item rectangles in unscrolled
 * coordinates, and painting and hit testing both read them. Adding or changing groups, captions or
 * margins therefore shows correctly only after another Reposition. Mouse handlers fold groups, run
 * the width drag and report to the owner through QVN_EVT_TASK_PANEL.
 */
#include "ui/task_panel.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/tokenzr.h>

#include "ui/drawing_helpers.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"

namespace qvn {

wxDEFINE_EVENT(QVN_EVT_TASK_PANEL, wxCommandEvent);

// A margin of 12 gives a grip of 6. A margin of 0 or 1 halves to 0, so two border widths are used
// and the panel can still be grabbed.
int TaskPanelGripWidth(int rightMargin, int cxBorder) {
  int half = rightMargin / 2;
  return half > 0 ? half : 2 * cxBorder;
}

// Each item is allocated on its own, so the returned pointer stays good when more are added. The
// group owns it, and no layout is done here.
IKwTaskPanel::Item* IKwTaskPanel::Group::AddItem(int itemId, const wxString& text) {
  items.push_back(std::make_unique<Item>(itemId, text));
  return items.back().get();
}

IKwTaskPanel::Item* IKwTaskPanel::Group::FindItem(int itemId) {
  for (auto& item : items) {
    if (item->id == itemId) return item.get();
  }
  return nullptr;
}

IKwTaskPanel::IKwTaskPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxScrolledWindow(parent, id, position, size, wxVSCROLL | wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // No horizontal scrolling; vertical steps are 10 pixels.
  SetScrollRate(0, 10);
  Bind(wxEVT_PAINT, &IKwTaskPanel::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &IKwTaskPanel::OnLeftDown, this);
  Bind(wxEVT_MOTION, &IKwTaskPanel::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &IKwTaskPanel::OnLeftUp, this);
  Bind(wxEVT_RIGHT_UP, &IKwTaskPanel::OnRightUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &IKwTaskPanel::OnCaptureLost, this);
  // Item widths follow the client width, so a new size needs a new layout. Skip lets the base
  // class handle the event as well.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    Reposition();
    e.Skip();
  });
}

IKwTaskPanel::Group* IKwTaskPanel::FindGroup(int id) {
  for (auto& group : groups_) {
    if (group->id == id) return group.get();
  }
  return nullptr;
}

// Ids are not checked for duplicates; FindGroup gives the first match.
IKwTaskPanel::Group* IKwTaskPanel::AddGroup(int id, const wxString& caption) {
  groups_.push_back(std::make_unique<Group>(id, caption));
  return groups_.back().get();
}

// An existing entry is replaced, because the painter draws each entry that matches a group's icon
// id.
void IKwTaskPanel::SetImage(int id, const wxBitmap& image) {
  for (auto& entry : images_) {
    if (entry.first == id) {
      entry.second = image;
      return;
    }
  }
  images_.emplace_back(id, image);
}

// Walks y downward through the groups. With a top margin of 10, a caption height of 24 and a
// spacing of 8, a folded first group has its caption at 10 and the next caption lands at 42.
void IKwTaskPanel::Reposition() {
  wxFont normal = GetFont(), bold = GetFont().Bold();
  int width = GetClientSize().x;
  const Margins& outer = paint_.panelMargins;
  const Margins& inner = paint_.groupInnerMargins;
  const Margins& around = paint_.itemMargins;
  int y = outer.top;
  for (auto& group : groups_) {
    int left = outer.left, right = width - outer.right;
    group->captionRect = wxRect(left, y, std::max(right - left, 1), paint_.captionHeight);
    y += paint_.captionHeight;
    int bodyTop = y;
    if (group->expanded) {
      y += inner.top;
      for (auto& item : group->items) {
        // Blank lines count, so "a\n\nb" takes three. OnPaint splits the caption in the same way,
        // and the two must agree or the text would not fit its rectangle.
        int lines = static_cast<int>(wxStringTokenize(item->caption, "\n", wxTOKEN_RET_EMPTY_ALL).size());
        int lineHeight = 0;
        GetTextExtent("Ag", nullptr, &lineHeight, nullptr, nullptr, item->bold ? &bold : &normal);
        int top = y + around.top + item->margins.top;
        int x = left + inner.left + around.left + item->margins.left;
        int w = right - inner.right - around.right - item->margins.right - x;
        item->rect = wxRect(x, top, std::max(w, 1), std::max(lines, 1) * lineHeight);
        // GetBottom is the item's last row, so + 1 steps past it. A negative item margin pulls the
        // next item up.
        y = item->rect.GetBottom() + 1 + around.bottom + item->margins.bottom;
      }
      y += inner.bottom;
    }
    // A folded group gets a body of zero height just under its caption.
    group->bodyRect = wxRect(left, bodyTop, std::max(right - left, 1), y - bodyTop);
    y += paint_.groupSpacing;
  }
  SetVirtualSize(width, y + outer.bottom);
  Refresh();
}

// In client coordinates, so the grip stays at the visible edge however far the panel is scrolled.
wxRect IKwTaskPanel::GripRect() const {
  int grip = TaskPanelGripWidth(paint_.panelMargins.right, IKwMetrics::Current().cxBorder);
  wxSize client = GetClientSize();
  return wxRect(client.x - grip, 0, grip, client.y);
}

// Takes a client point and unscrolls it to match the stored rectangles. Folded groups are skipped
// because Reposition does not update their items, whose rectangles may be stale.
IKwTaskPanel::Item* IKwTaskPanel::ItemAt(const wxPoint& point) {
  wxPoint at = CalcUnscrolledPosition(point);
  for (auto& group : groups_) {
    if (!group->expanded) continue;
    for (auto& item : group->items) {
      if (item->rect.Contains(at)) return item.get();
    }
  }
  return nullptr;
}

void IKwTaskPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Shifts the origin by the scroll position, so that all drawing below can use the layout's
  // coordinates directly.
  DoPrepareDC(dc);
  wxColour accent = GetSysColor(COLOR_HIGHLIGHT), white(255, 255, 255);
  wxColour text = GetSysColor(COLOR_WINDOWTEXT);
  wxSize virt = GetVirtualSize();
  wxSize client = GetClientSize();
  // Fills the larger of the two heights, since a short list would otherwise leave the area below
  // it unpainted.
  dc.GradientFillLinear(wxRect(0, 0, client.x, std::max(virt.y, client.y)), BlendColours(accent, white, 0.80),
                        BlendColours(accent, white, 0.55), wxSOUTH);
  wxFont normal = GetFont(), bold = GetFont().Bold();
  for (auto& group : groups_) {
    wxRect c = group->captionRect;
    if (group->special) {
      dc.GradientFillLinear(c, BlendColours(accent, text, 0.15), accent, wxEAST);
      dc.SetTextForeground(white);
    } else {
      dc.GradientFillLinear(c, white, BlendColours(accent, white, 0.55), wxEAST);
      dc.SetTextForeground(BlendColours(accent, text, 0.5));
    }
    int x = c.x + 6;
    for (auto& entry : images_) {
      if (entry.first == group->iconId && entry.second.IsOk()) {
        dc.DrawBitmap(entry.second, x, c.y + (c.height - entry.second.GetHeight()) / 2, true);
        // The caption moves right past the icon: with one 16 wide it starts at c.x + 28, without
        // one at c.x + 6.
        x += entry.second.GetWidth() + 6;
      }
    }
    dc.SetFont(bold);
    int th = 0;
    dc.GetTextExtent(group->caption, nullptr, &th);
    dc.DrawText(group->caption, x, c.y + (c.height - th) / 2);
    if (group->expandable) {
      // A chevron: up while open, down while folded.
      int cx = c.GetRight() - 12, cy = c.y + c.height / 2;
      int d = group->expanded ? -1 : 1;
      dc.SetPen(wxPen(dc.GetTextForeground(), 2));
      dc.DrawLine(cx - 4, cy - 2 * d, cx, cy + 2 * d);
      dc.DrawLine(cx, cy + 2 * d, cx + 4, cy - 2 * d);
    }
    if (!group->expanded) continue;
    dc.SetPen(wxPen(white));
    dc.SetBrush(wxBrush(BlendColours(accent, white, 0.93)));
    dc.DrawRectangle(group->bodyRect);
    dc.SetTextForeground(text);
    // Lines are not wrapped, so long ones are cut off inside the frame. The clip ends with this
    // pass of the loop and does not affect the next caption.
    wxDCClipper clip(dc, group->bodyRect.Deflate(2, 0));
    for (auto& item : group->items) {
      dc.SetFont(item->bold ? bold : normal);
      int lineHeight = 0;
      dc.GetTextExtent("Ag", nullptr, &lineHeight);
      int y = item->rect.y;
      // Drawn as plain text: a "&" in a server's version stays a "&".
      for (const wxString& line : wxStringTokenize(item->caption, "\n", wxTOKEN_RET_EMPTY_ALL)) {
        dc.DrawText(line, item->rect.x, y);
        y += lineHeight;
      }
    }
  }
}

// The grip is tested first, with the raw client position; captions need the unscrolled one. A
// click that hits neither is passed on.
void IKwTaskPanel::OnLeftDown(wxMouseEvent& event) {
  if (GripRect().Contains(event.GetPosition())) {
    resizing_ = true;
    lastX_ = event.GetPosition().x;
    SetCursor(wxCursor(wxCURSOR_SIZEWE));
    CaptureMouse();
    return;
  }
  wxPoint at = CalcUnscrolledPosition(event.GetPosition());
  for (auto& group : groups_) {
    if (group->expandable && group->captionRect.Contains(at)) {
      group->expanded = !group->expanded;
      Reposition();
      return;
    }
  }
  event.Skip();
}

void IKwTaskPanel::OnMotion(wxMouseEvent& event) {
  int x = event.GetPosition().x;
  if (resizing_) {
    if (event.LeftIsDown() && lastX_ > 0) {
      // From a width of 200, a move from x 198 to 205 asks for 207. lastX_ advances only when the
      // width is accepted, so after a refusal the next move is still measured from the last
      // accepted position.
      int width = GetSize().x + (x - lastX_);
      wxWindow* parent = GetParent();
      int parentWidth = parent ? parent->GetClientSize().x : 0;
      if (AcceptTaskPanelWidth(width, parentWidth, IKwMetrics::Current().cxVScroll)) {
        SetSize(width, GetSize().y);
        Refresh();
        lastX_ = x;
        // Sent after SetSize, so the receiver already sees the new width.
        Notify(kTaskPanelWidthDragged, nullptr);
      }
    }
    return;
  }
  // Over the grip the cursor shows the drag; nothing else sees the move.
  if (GripRect().Contains(event.GetPosition())) {
    SetCursor(wxCursor(wxCURSOR_SIZEWE));
    return;
  }
  SetCursor(wxNullCursor);
  event.Skip();
}

void IKwTaskPanel::OnLeftUp(wxMouseEvent& event) {
  if (!resizing_) return event.Skip();
  EndResizing();
  if (HasCapture()) ReleaseMouse();
}

void IKwTaskPanel::OnCaptureLost(wxMouseCaptureLostEvent&) { EndResizing(); }

// Shared by the release and the lost capture. It leaves the capture alone, so OnLeftUp has to
// release it.
void IKwTaskPanel::EndResizing() {
  resizing_ = false;
  lastX_ = 0;
  SetCursor(wxNullCursor);
}

void IKwTaskPanel::OnRightUp(wxMouseEvent& event) {
  if (Item* item = ItemAt(event.GetPosition())) Notify(kTaskPanelItemRightClick, item);
  event.Skip();
}

// The event is processed before this returns. It carries a plain pointer to an item the panel
// still owns, or null and id 0 for a width drag.
void IKwTaskPanel::Notify(int code, Item* item) {
  wxCommandEvent notice(QVN_EVT_TASK_PANEL, GetId());
  notice.SetEventObject(this);
  notice.SetInt(code);
  notice.SetExtraLong(item ? item->id : 0);
  notice.SetClientData(item);
  ProcessWindowEvent(notice);
}

// Binds a caption to the value below it. With an item margin of 4 the caption gets -4, which
// cancels the gap under it, and the value gets 12 to set the pair apart. Without a value the
// caption takes the 12 itself. The change shows after the next Reposition.
void SetTaskItemPairMargins(IKwTaskPanel::Item* value, IKwTaskPanel* panel, IKwTaskPanel::Item* caption) {
  if (!panel || !caption) return;
  int margin = panel->GetPaintManager().itemMargins.bottom;
  caption->margins.bottom = -margin;
  if (value) {
    value->margins.bottom = 3 * margin;
  } else {
    caption->margins.bottom = 3 * margin;
  }
}

}  // namespace qvn
