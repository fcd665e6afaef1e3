#include "app/dialog_ends.h"

#include <utility>

#include <wx/dialog.h>

namespace qvn {

void EndLikeCancelOnEscapeAndClose(wxDialog& dialog, std::function<void()> cancel) {
  // wx would look for a wxID_CANCEL button; the dialogs' Cancel is id 2.
  dialog.SetEscapeId(wxID_NONE);
  dialog.Bind(wxEVT_CLOSE_WINDOW, [cancel](wxCloseEvent&) { cancel(); });
  dialog.Bind(wxEVT_CHAR_HOOK, [cancel](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      cancel();
      return;
    }
    event.Skip();
  });
}

}  // namespace qvn
