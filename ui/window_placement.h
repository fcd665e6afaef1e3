#pragma once
// Where a window goes when it is centred on another one: the in-house
// dialogs are centred on their parent's window rectangle, the system message
// box on its reference rectangle and then held inside the virtual screen.

#include <wx/gdicmn.h>

class wxWindow;

namespace qvn {

// The top-left corner that centres a window of that size on the reference.
wxPoint CenteredOrigin(const wxSize& window, const wxRect& reference);

// Centres the box on the reference, then pulls it inside the virtual screen:
// a right (bottom) edge past the screen's is moved back to it first, then a
// left (top) edge before the screen's is moved to that edge, so a box larger
// than the screen keeps its top-left corner visible.
wxPoint PlaceBoxInScreen(const wxSize& box, const wxRect& reference, const wxRect& virtualScreen);

// Moves the window (position only) so that its rectangle is centred on its
// parent's; nothing without a parent.
void CenterWindowOnParent(wxWindow* window);

}  // namespace qvn
