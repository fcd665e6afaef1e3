/*
 * Button clicks, Escape, Enter and the close box all lead to End, which runs the owner's onEnd
 * hook and then ends the modal loop with the id it was given. AddButton records the button ids and
 * the default that OnCharHook consults.
 */
#include "ui/in_house_dialog.h"

#include <algorithm>

#include <wx/button.h>

#include "foundation/wide_string.h"
#include "ui/wx_text.h"

namespace qvn {

IKwInHouseDialog::IKwInHouseDialog(wxWindow* parent, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(200, 200),
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX | wxCLIP_CHILDREN) {
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, &IKwInHouseDialog::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { End(2); });
  // Not skipped: the owner lays the children out, and wx would stretch a
  // lone child over the whole dialog.
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
    if (onSize) onSize();
  });
}

wxButton* IKwInHouseDialog::AddButton(int id, bool isDefault) {
  IKwWideString caption;
  auto* button = new wxButton(this, id, ToWxString(caption.LoadString(static_cast<uint32_t>(id))));
  button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { End(e.GetId()); });
  buttonIds_.push_back(id);
  if (isDefault) {
    button->SetDefault();
    defaultId_ = id;
  }
  return button;
}

void IKwInHouseDialog::End(int id) {
  // EndModal needs a running modal loop, so outside ShowModal neither it nor onEnd runs.
  if (!IsModal()) return;
  if (onEnd) onEnd(id);
  EndModal(id);
}

void IKwInHouseDialog::OnCharHook(wxKeyEvent& event) {
  if (event.GetModifiers() == wxMOD_NONE) {
    if (event.GetKeyCode() == WXK_ESCAPE) return End(2);
    // With no default button defaultId_ is 0, and Enter goes on to the focused control.
    if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && defaultId_) {
      wxWindow* focus = FindFocus();
      int id = defaultId_;
      // With default 1 and the focus on a row button with id 2, Enter gives 2; from an edit field
      // it gives 1.
      if (focus && focus->GetParent() == this &&
          std::find(buttonIds_.begin(), buttonIds_.end(), focus->GetId()) != buttonIds_.end()) {
        id = focus->GetId();
      }
      return End(id);
    }
  }
  event.Skip();
}

}  // namespace qvn
