/*
 * Shows a report list under a caption strip that is painted on the parent window, and pops up a
 * cell's full text when its column is too narrow. Mouse moves find the cell under the pointer,
 * measure its text and store the tip's text and screen rectangle; a one-shot timer then shows
 * them, and a second one hides the tip. Create must come first, since loading images and laying
 * out do nothing without a list. Layout sets the strip rectangle that DrawCaption and SetCaption
 * use.
 */
#include "ui/list_view.h"

#include <vector>

#include <wx/dc.h>
#include <wx/imaglist.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include "ui/drawing_helpers.h"
#include "ui/resource_images.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

// With a border of 1 and a text 100 wide, 112 is needed: a label 112 wide gets no tip, while one
// at x 10 and 80 wide gets a tip at x 11, 110 wide.
std::optional<wxRect> CellTipRect(const wxRect& label, int textWidth, int cxBorder) {
  int needed = textWidth + 12 * cxBorder;
  if (label.width >= needed) return std::nullopt;
  wxRect r(label.x, label.y, needed, label.height);
  r.x += cxBorder;
  r.width -= 2 * cxBorder;
  return r;
}

// A column's right edge belongs to the next one: for widths 50 and 30, x 49 gives 0, x 50 gives 1
// and x 80 gives -1.
int ColumnAt(const int* widths, int count, int x) {
  if (x < 0) return -1;
  int left = 0;
  for (int i = 0; i < count; ++i) {
    if (x < left + widths[i]) return i;
    left += widths[i];
  }
  return -1;
}

namespace {
wxFont BoldGuiFont() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold(); }
}  // namespace

IKwListView::IKwListCtrl::IKwListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN) {
  IKwMetrics m = IKwMetrics::Current();
  tipMarginX_ = 4 * m.cxBorder;
  tipMarginY_ = 2 * m.cyBorder;
  tip_ = new wxPopupWindow(this, wxBORDER_SIMPLE);
  tip_->SetBackgroundColour(GetSysColor(COLOR_INFOBK));
  tipText_ = new wxStaticText(tip_, wxID_ANY, wxEmptyString, wxPoint(tipMarginX_, tipMarginY_));
  tipText_->SetForegroundColour(GetSysColor(COLOR_INFOTEXT));
  showTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    tipText_->SetLabel(pendingText_);
    tip_->SetSize(pendingRect_);
    tipText_->Move(tipMarginX_, std::max(0, (pendingRect_.height - tipText_->GetSize().y) / 2));
    tip_->Show();
    tipShown_ = true;
    hideTimer_.StartOnce(5000);
  });
  hideTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { HideTip(); });
  // The generic list reports the mouse over its items to its item area,
  // in that area's coordinates.
  wxWindow* area = GetTargetWindow() ? GetTargetWindow() : this;
  area->Bind(wxEVT_MOTION, &IKwListCtrl::OnMotion, this);
  area->Bind(wxEVT_LEAVE_WINDOW, [this, area](wxMouseEvent& e) {
    // GTK also reports crossings into a grab or a child; only a pointer
    // that really left the rows ends the tip.
    if (!area->GetScreenRect().Contains(wxGetMousePosition())) HideTip();
    e.Skip();
  });
}

IKwListView::IKwListCtrl::~IKwListCtrl() {
  showTimer_.Stop();
  hideTimer_.Stop();
}

// Also cancels a tip still waiting for its delay. Forgetting the cell lets the next move over it
// start a new tip, even after the five-second timer has hidden the last one.
void IKwListView::IKwListCtrl::HideTip() {
  showTimer_.Stop();
  hideTimer_.Stop();
  if (tip_ && tip_->IsShown()) tip_->Hide();
  tipShown_ = false;
  tipRow_ = -1;
  tipColumn_ = -1;
}

void IKwListView::IKwListCtrl::OnMotion(wxMouseEvent& event) {
  // Skipped first so that the list still handles the move whichever return is taken below.
  event.Skip();
  if (event.ButtonIsDown(wxMOUSE_BTN_ANY) || event.HasAnyModifiers()) return;
  int flags = 0;
  long row = HitTest(event.GetPosition(), flags);
  if (row < 0) return HideTip();
  // No sub-item hit test in the generic list: the column comes from the
  // column widths at the unscrolled x.
  int count = GetColumnCount();
  std::vector<int> widths(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) widths[static_cast<size_t>(i)] = GetColumnWidth(i);
  int column = ColumnAt(widths.data(), count, CalcUnscrolledPosition(event.GetPosition()).x);
  if (column < 0) return HideTip();
  // Moves within one cell leave the timers running; restarting them here would put the tip off for
  // as long as the pointer moves.
  if (row == tipRow_ && column == tipColumn_) return;
  HideTip();
  // Remembered even if the text turns out to fit, so further moves in the cell don't measure it
  // again.
  tipRow_ = row;
  tipColumn_ = column;
  wxRect label;
  if (!GetSubItemRect(row, column, label, wxLIST_RECT_LABEL)) return;
  wxString text = GetItemText(row, column);
  int textWidth = 0;
  GetTextExtent(text, &textWidth, nullptr);
  std::optional<wxRect> at = CellTipRect(label, textWidth, IKwMetrics::Current().cxBorder);
  if (!at) return;
  pendingText_ = text;
  pendingRect_ = wxRect(ClientToScreen(at->GetPosition()), at->GetSize());
  showTimer_.StartOnce(200);
}

bool IKwListView::Create(wxWindow* parent) {
  if (!parent) return false;
  list_ = new IKwListCtrl(parent, 0);
  return true;
}

bool IKwListView::LoadImageList() {
  if (!list_) return false;
  wxBitmap strip = LoadBitmapResource(171);
  if (!strip.IsOk()) return false;
  int size = strip.GetHeight();
  wxColour mask = GetBitmapCornerColor(strip);
  // The strip's height is the image size, so a strip of 48 x 16 is cut into three images.
  auto* images = new wxImageList(size, size, true, 1);
  if (images->Add(strip, mask) < 0) {
    // The list takes ownership only in AssignImageList, so a failed set is freed here.
    delete images;
    return false;
  }
  list_->AssignImageList(images, wxIMAGE_LIST_SMALL);
  return true;
}

void IKwListView::Layout(int x, int y, int width, int height) {
  if (!list_) return;
  int cap = 0;
  wxFont bold = BoldGuiFont();
  list_->GetParent()->GetTextExtent("Ag", nullptr, &cap, nullptr, nullptr, &bold);
  // The strip is painted on the parent, so both its old and its new place must be redrawn there.
  list_->GetParent()->RefreshRect(captionRect_);
  // A text height of 15 gives a strip of 25 (25.5 cut off); with y 0 and height 200 the list
  // starts at 25 and is 175 high.
  captionRect_ = wxRect(x, y, width, static_cast<int>(1.7 * cap));
  list_->GetParent()->RefreshRect(captionRect_);
  list_->SetSize(x, captionRect_.GetBottom() + 1, width, y + height - (captionRect_.GetBottom() + 1));
}

void IKwListView::DrawCaption(wxDC& dc) {
  // Empty until Layout has run.
  if (captionRect_.IsEmpty()) return;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(GetSysColor(COLOR_3DSHADOW)));
  dc.DrawRectangle(captionRect_);
  dc.SetFont(BoldGuiFont());
  dc.SetTextForeground(GetSysColor(COLOR_WINDOW));
  wxString text = ToWxString(caption_);
  int w = 0, h = 0;
  dc.GetTextExtent(text, &w, &h);
  dc.DrawText(text, captionRect_.x + captionRect_.height / 3, captionRect_.y + (captionRect_.height - h) / 2);
}

void IKwListView::SetCaption(const char16_t* text) {
  caption_ = text ? text : u"";
  if (list_ && list_->GetParent()) list_->GetParent()->RefreshRect(captionRect_);
}

}  // namespace qvn
