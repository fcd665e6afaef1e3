/*
 * Moves a dialog by its current size, so it has to be sized before the call.
 */
#include "app/dialog_placement.h"

#include <wx/window.h>

#include "ui/system_metrics.h"
#include "ui/window_placement.h"

namespace qvn {

void PlaceDialogOverOwner(wxWindow* dialog) {
  if (!dialog) return;
  const wxRect screen = IKwMetrics::Current().virtualScreen;
  wxWindow* owner = dialog->GetParent();
  wxRect reference = owner ? owner->GetScreenRect() : screen;
  // An owner without any area gives nothing to centre on.
  if (reference.IsEmpty()) reference = screen;
  dialog->Move(PlaceBoxInScreen(dialog->GetSize(), reference, screen));
}

}  // namespace qvn
