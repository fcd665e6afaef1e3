#include "app/grid_dialog_keys.h"

#include <wx/dialog.h>
#include <wx/propgrid/propgrid.h>

namespace qvn {

void KeepEditKeysInGrid(wxDialog* dialog, wxPropertyGrid* grid) {
  // Bound last, so it sees the key before the dialog's own handler.
  dialog->Bind(wxEVT_CHAR_HOOK, [grid](wxKeyEvent& event) {
    int key = event.GetKeyCode();
    bool editKey = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE;
    if (editKey && grid->GetSelection() && grid->IsEditorFocused()) {
      // Enter takes the typed value, Escape puts the item's value back in
      // the editor; neither reaches the dialog's buttons.
      if (key == WXK_ESCAPE) {
        grid->RefreshEditor();
      } else {
        grid->CommitChangesFromEditor();
      }
      return;
    }
    event.Skip();
  });
}

}  // namespace qvn
