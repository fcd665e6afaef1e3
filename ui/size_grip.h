#pragma once
// The size grip in a dialog's bottom-right corner: a small control painted
// with the usual diagonal dots that resizes its top-level window while it is
// dragged (GTK has no grip widget of its own). Dialogs hold it by a weak
// reference, since the dialog destroys its children when it closes.

#include <type_traits>  // wx/weakref.h uses std::is_base_of without it

#include <wx/weakref.h>
#include <wx/window.h>

namespace qvn {

struct IKwMetrics;

class IKwSizeGrip : public wxWindow {
 public:
  explicit IKwSizeGrip(wxWindow* parent);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  wxPoint pressAt_;     // screen position of the press
  wxSize startSize_;    // the top-level window's size then
  bool dragging_ = false;
};

using IKwHeldWindow = wxWeakRef<wxWindow>;

// Creates a grip in the window (placed by PlaceSizeGrip).
wxWindow* CreateSizeGrip(wxWindow* parent);

// Moves the grip (when there is one) into the bottom-right corner of the
// window's client area, SM_CXVSCROLL wide and SM_CYHSCROLL high, repainted.
void PlaceSizeGrip(wxWindow* window, wxWindow* grip, const IKwMetrics& metrics);
void PlaceSizeGrip(wxWindow* window, wxWindow* grip);

// Destroys the held window when it still exists and forgets it.
void DestroyHeldWindow(IKwHeldWindow& held);

}  // namespace qvn
