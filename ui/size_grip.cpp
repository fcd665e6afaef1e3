/*
 * Paints a grip and turns a drag on it into a resize of the top-level window around it. The press
 * stores the pointer's screen position and that window's size, moves derive a new size from those
 * two, and the release or a lost capture ends the drag. PlaceSizeGrip works from the client size
 * at the moment of the call, so it has to run again after the window changes size.
 */
#include "ui/size_grip.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/toplevel.h>

#include "ui/system_colours.h"
#include "ui/system_metrics.h"

namespace qvn {

IKwSizeGrip::IKwSizeGrip(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetCursor(wxCursor(wxCURSOR_SIZENWSE));
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &IKwSizeGrip::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &IKwSizeGrip::OnLeftDown, this);
  Bind(wxEVT_MOTION, &IKwSizeGrip::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &IKwSizeGrip::OnLeftUp, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &IKwSizeGrip::OnCaptureLost, this);
}

void IKwSizeGrip::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  // Three diagonal rows of 2 x 2 dots, a highlight under each shadow dot.
  wxBrush shadow(GetSysColor(COLOR_BTNSHADOW)), light(GetSysColor(COLOR_BTNHIGHLIGHT));
  dc.SetPen(*wxTRANSPARENT_PEN);
  // On a 17 x 17 grip the last row puts its dots at (5, 13), (9, 9) and (13, 5).
  for (int row = 0; row < 3; ++row) {
    for (int k = 0; k <= row; ++k) {
      int x = size.x - 4 - 4 * (row - k);
      int y = size.y - 4 - 4 * k;
      dc.SetBrush(light);
      dc.DrawRectangle(x + 1, y + 1, 2, 2);
      dc.SetBrush(shadow);
      dc.DrawRectangle(x, y, 2, 2);
    }
  }
}

void IKwSizeGrip::OnLeftDown(wxMouseEvent& event) {
  wxWindow* top = wxGetTopLevelParent(this);
  if (!top) return;
  // Kept in screen coordinates because the grip itself moves with the corner during the drag.
  pressAt_ = ClientToScreen(event.GetPosition());
  startSize_ = top->GetSize();
  dragging_ = true;
  CaptureMouse();
}

void IKwSizeGrip::OnMotion(wxMouseEvent& event) {
  if (!dragging_ || !event.LeftIsDown()) return;
  wxWindow* top = wxGetTopLevelParent(this);
  if (!top) return;
  wxPoint now = ClientToScreen(event.GetPosition());
  // A window 400 wide, pressed at x 1000 and dragged to 1030, becomes 430 wide. An unset minimum
  // size reads as -1, so 40 is then the floor.
  wxSize size(startSize_.x + now.x - pressAt_.x, startSize_.y + now.y - pressAt_.y);
  wxSize least = top->GetMinSize();
  size.x = std::max(size.x, std::max(least.x, 40));
  size.y = std::max(size.y, std::max(least.y, 40));
  top->SetSize(size);
}

void IKwSizeGrip::OnLeftUp(wxMouseEvent&) {
  if (!dragging_) return;
  dragging_ = false;
  if (HasCapture()) ReleaseMouse();
}

// The capture is already gone here, so only the flag is cleared and ReleaseMouse is not called.
void IKwSizeGrip::OnCaptureLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

wxWindow* CreateSizeGrip(wxWindow* parent) { return new IKwSizeGrip(parent); }

void PlaceSizeGrip(wxWindow* window, wxWindow* grip, const IKwMetrics& metrics) {
  if (!window || !grip) return;
  wxSize client = window->GetClientSize();
  grip->SetSize(client.x - metrics.cxVScroll, client.y - metrics.cyHScroll, metrics.cxVScroll, metrics.cyHScroll);
  grip->Refresh();
}

void PlaceSizeGrip(wxWindow* window, wxWindow* grip) { PlaceSizeGrip(window, grip, IKwMetrics::Current()); }

void DestroyHeldWindow(IKwHeldWindow& held) {
  if (wxWindow* w = held.get()) w->Destroy();
  held = nullptr;
}

}  // namespace qvn
