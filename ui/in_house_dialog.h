#pragma once
// The window under IKwMsgBox and IKwUserInputDlg: a resizable dialog laid
// out by code (no sizers), whose buttons end it with their own id. Escape and
// the close box end it with 2 whatever buttons it has (wx would turn them into
// OK on an OK-only box); Enter presses the focused button of the row, or the
// default button when the focus is elsewhere (Enter in the input dialog's
// answer edit therefore confirms it).

#include <functional>
#include <vector>

#include <wx/dialog.h>

class wxButton;

namespace qvn {

class IKwInHouseDialog : public wxDialog {
 public:
  IKwInHouseDialog(wxWindow* parent, const wxString& caption);

  // A button of the row with the string-table caption of its id.
  wxButton* AddButton(int id, bool isDefault);
  const std::vector<int>& buttonIds() const { return buttonIds_; }
  int defaultId() const { return defaultId_; }

  // Ends the dialog with id after the owner's onEnd hook has run.
  void End(int id);

  // Runs on every size change once set (the owner's RecalcLayout).
  std::function<void()> onSize;
  // Runs before the dialog ends, with the result.
  std::function<void(int)> onEnd;

 private:
  void OnCharHook(wxKeyEvent& event);
  std::vector<int> buttonIds_;
  int defaultId_ = 0;
};

}  // namespace qvn
