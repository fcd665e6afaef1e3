#pragma once
// Keys of a dialog that holds a property grid: while a value is being
// edited in the grid, Enter and Escape belong to the edit (they commit or
// drop the typed value), not to the dialog's default and cancel buttons.

class wxDialog;
class wxPropertyGrid;

namespace qvn {

// Call after the dialog's own key handling is bound.
void KeepEditKeysInGrid(wxDialog* dialog, wxPropertyGrid* grid);

}  // namespace qvn
