/*
 * Works out window positions as plain arithmetic on rectangles; only CenterWindowOnParent touches
 * a real window.
 */
#include "ui/window_placement.h"

#include <wx/window.h>

namespace qvn {

wxPoint CenteredOrigin(const wxSize& window, const wxRect& reference) {
  // A window larger than the reference overhangs it on both sides: 400 wide on a reference at 100
  // that is 300 wide gives 100 - 50 = 50.
  return wxPoint(reference.x + (reference.width - window.x) / 2, reference.y + (reference.height - window.y) / 2);
}

wxPoint PlaceBoxInScreen(const wxSize& box, const wxRect& reference, const wxRect& virtualScreen) {
  wxPoint at = CenteredOrigin(box, reference);
  // GetRight() is the last column inside, so 1 is added: on a screen 0 to 1919, a box 400 wide at
  // 1700 moves to 1520.
  if (at.x + box.x > virtualScreen.GetRight() + 1) at.x = virtualScreen.GetRight() + 1 - box.x;
  if (at.y + box.y > virtualScreen.GetBottom() + 1) at.y = virtualScreen.GetBottom() + 1 - box.y;
  if (at.x < virtualScreen.x) at.x = virtualScreen.x;
  if (at.y < virtualScreen.y) at.y = virtualScreen.y;
  return at;
}

void CenterWindowOnParent(wxWindow* window) {
  if (!window) return;
  wxWindow* parent = window->GetParent();
  if (!parent) return;
  wxRect reference = parent->GetScreenRect();
  if (reference.IsEmpty()) return;
  wxPoint at = CenteredOrigin(window->GetSize(), reference);
  // A child window is placed in its parent's client coordinates.
  if (!window->IsTopLevel()) at = parent->ScreenToClient(at);
  window->Move(at);
}

}  // namespace qvn
