#pragma once
// The floating connection log: a borderless top-level window owned by the
// main window and kept over the middle of its client area (child windows
// that overlap others do not stack dependably on GTK), with the log text
// and a "Close" button. It exists while the log is shown.

#include <functional>
#include <string>

#include <wx/frame.h>

class wxTextCtrl;
class wxButton;

namespace qvn {

class LogWindow : public wxFrame {
 public:
  // onClose: the Close button was pressed.
  LogWindow(wxWindow* owner, std::function<void()> onClose);

  // Shows the whole text with the caret at the end and takes the focus.
  void ShowText(const std::u16string& text);
  void Append(const std::u16string& piece);
  void Clear();
  // Places the window over the middle of the owner's client area (given in
  // screen coordinates), with the caption height the rule is written in.
  void PlaceOver(const wxRect& ownerClient, int captionHeight);
  wxTextCtrl* text() const { return text_; }

 private:
  void Arrange();

  wxTextCtrl* text_ = nullptr;
  wxButton* close_ = nullptr;
  std::function<void()> onClose_;
};

// The rectangle the log takes in a client area: inset by two caption
// heights left and right and three at the top and bottom, at least ten by
// five caption heights, centred.
wxRect LogPanelRect(const wxRect& client, int captionHeight);

}  // namespace qvn
