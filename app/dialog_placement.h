#pragma once
// Where the tool dialogs open: centred on their owner's window (on the
// screen without one), then pulled inside the screen, so that a dialog
// wider than a small main window never opens with a part out of reach.

class wxWindow;

namespace qvn {

void PlaceDialogOverOwner(wxWindow* dialog);

}  // namespace qvn
