#pragma once
// IKwLogPanel: the connection log, a read-only text with a "Close" button
// that floats over the main window's client area. Lines are appended whether
// it is shown or not; closing it keeps the text, so the log survives any
// number of open and close cycles.
//
// The panel is a borderless top-level window owned by the main window (GTK
// does not stack overlapping children dependably), placed over the owner's
// client area in screen coordinates: it follows the owner when the owner
// moves, and hides and comes back with it. The owner's accelerator keys
// (as set when the panel is first shown) work in it too.

#include <memory>
#include <string>
#include <type_traits>  // wx/weakref.h uses std::is_base_of without it

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "ui/log_buffer.h"


namespace qvn {

struct IKwMetrics;

class IKwLogPanel {
 public:
  IKwLogPanel() = default;
  ~IKwLogPanel();
  IKwLogPanel(const IKwLogPanel&) = delete;
  IKwLogPanel& operator=(const IKwLogPanel&) = delete;

  // Creates what is missing and shows the panel on top of the parent.
  void Show(wxWindow* parent);
  // Hides the panel, keeps its text and destroys its window.
  void Close();
  void AppendLine(const char16_t* text);
  // Empties the log, whether it is shown or kept (a new session starts).
  void Clear();
  // Places the panel over the parent's client area (the parent calls it
  // from its own layout).
  void CenterInParent();
  // The focus goes to the text.
  void SetFocus();

  // The panel window exists and is shown.
  bool IsVisible() const;
  wxFrame* window() const { return panel_; }
  wxTextCtrl* textControl() const { return text_; }
  // The whole log, wherever it is kept now.
  std::u16string GetText() const;

  // Where the panel goes in the parent's client area (cap: SM_CYCAPTION):
  // the area less 2 cap at the left and right and 3 cap at the top and
  // bottom, but at least 10 x 5 cap, centred.
  static wxRect PanelRect(const wxSize& parentClient, int cap);

 private:
  void Layout();
  void Paint();
  void OnParentMove(wxMoveEvent& event);
  void OnParentShow(wxShowEvent& event);
  void OnParentIconize(wxIconizeEvent& event);
  void Unhook();

  // Weak: the owner's destruction takes its child windows with it.
  wxWeakRef<wxWindow> parent_;
  wxWeakRef<wxFrame> panel_;
  wxWeakRef<wxTextCtrl> text_;
  wxWeakRef<wxButton> close_;
  IKwLogBuffer buffer_;
  // Calls queued on the panel window check it: they may run after this goes.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace qvn
