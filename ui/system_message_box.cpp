/*
 * Builds a modal dialog from a Windows message box style and returns the id of the chosen button.
 * The handler goes straight to ShowSystemMessageBox on the UI thread; from another thread it
 * queues that call and blocks until the answer arrives. The style is decoded into a button set, a
 * default index and an icon, and the dialog's buttons, Escape and close box end it with ids from
 * that set.
 */
#include "ui/system_message_box.h"

#include <future>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/thread.h>

#include "foundation/wide_string.h"
#include "platform/message_box_flags.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"

namespace qvn {

// The extern declarations in the header give these constants external linkage; a plain const at
// namespace scope would be visible in this source alone.
const int32_t IDTRYAGAIN = 10;
const int32_t IDCONTINUE = 11;

// Each row gives the ids, how many of them are used, and the answer for Escape and the close box.
// An unknown type falls back to the single OK button.
SystemBoxButtons SystemMessageBoxButtons(uint32_t style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3, 0};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3, IDCANCEL};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2, 0};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2, IDCANCEL};
    case 6: return {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3, IDCANCEL};  // MB_CANCELTRYCONTINUE
    case MB_OK:
    default: return {{IDOK, 0, 0}, 1, IDOK};
  }
}

// Bits 8 and 9 hold the index: 0x100 selects the second button, but in a set of one it falls back
// to 0. The value 3 is beyond even the three-button sets.
int SystemMessageBoxDefaultIndex(uint32_t style, int count) {
  int index = static_cast<int>((style >> 8) & 0x3);
  return index < count ? index : 0;
}

namespace {

// An empty id means no icon, and the constructor then leaves the bitmap out.
wxArtID IconOf(uint32_t style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return wxART_ERROR;
    case MB_ICONQUESTION: return wxART_QUESTION;
    case MB_ICONEXCLAMATION: return wxART_WARNING;
    case MB_ICONINFORMATION: return wxART_INFORMATION;
    default: return wxArtID();
  }
}

class IKwSystemMessageBox : public wxDialog {
 public:
  IKwSystemMessageBox(wxWindow* owner, const wxString& text, const wxString& caption, uint32_t style)
      : wxDialog(owner ? wxGetTopLevelParent(owner) : nullptr, wxID_ANY, caption, wxDefaultPosition,
                 wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
        buttons_(SystemMessageBoxButtons(style)) {
    // Turns off wx's own Escape handling, so that the key hook below decides alone.
    SetEscapeId(wxID_NONE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    wxArtID icon = IconOf(style);
    if (!icon.empty()) {
      body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(icon, wxART_MESSAGE_BOX)), 0,
                wxALL | wxALIGN_TOP, 12);
    }
    wxString shown = text;
    shown.Replace("\r\n", "\n");
    auto* label = new wxStaticText(this, wxID_ANY, shown);
    // Wrapped before SetSizerAndFit, so that the dialog is measured with the broken lines.
    label->Wrap(GetCharWidth() * 64);
    body->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, 12);
    top->Add(body, 1, wxEXPAND);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    int defaultIndex = SystemMessageBoxDefaultIndex(style, buttons_.count);
    wxButton* defaultButton = nullptr;
    for (int i = 0; i < buttons_.count; ++i) {
      IKwWideString caption16;
      auto* button = new wxButton(this, buttons_.ids[i], ToWxString(caption16.LoadString(buttons_.ids[i])));
      // The button's id is the result itself, so ShowModal returns it without translation.
      button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { EndModal(e.GetId()); });
      row->Add(button, 0, wxLEFT | wxRIGHT, 4);
      if (i == defaultIndex) defaultButton = button;
    }
    top->Add(row, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(top);
    if (defaultButton) {
      defaultButton->SetDefault();
      defaultButton->SetFocus();
    }

    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      // A plain Escape is consumed even when the set has no close answer. Other keys are skipped
      // onward, or the dialog would lose its keyboard navigation.
      if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE) {
        if (buttons_.closeResult) EndModal(buttons_.closeResult);
        return;
      }
      e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (buttons_.closeResult) {
        EndModal(buttons_.closeResult);
      } else if (e.CanVeto()) {
        e.Veto();
      }
    });

    IKwMetrics metrics = IKwMetrics::Current();
    wxWindow* parent = GetParent();
    wxWindow* active = wxGetActiveWindow();
    // A hidden owner is passed over in favour of the active window. This has to follow
    // SetSizerAndFit, because the placement needs the final size.
    wxRect reference = parent && parent->IsShown() ? parent->GetScreenRect()
                       : active                    ? wxGetTopLevelParent(active)->GetScreenRect()
                                                   : metrics.virtualScreen;
    Move(PlaceBoxInScreen(GetSize(), reference, metrics.virtualScreen));
  }

 private:
  SystemBoxButtons buttons_;
};

}  // namespace

int32_t ShowSystemMessageBox(wxWindow* owner, const wxString& text, const wxString& caption, uint32_t style) {
  IKwSystemMessageBox box(owner, text, caption, style);
  return box.ShowModal();
}

// The owner pointer must have been a wxWindow* when it became void*, and the window must live
// until the box has closed. Without an application object, a call from another thread answers
// IDCANCEL for any style.
int32_t SystemMessageBoxHandler(void* owner, const char16_t* text, const char16_t* caption, uint32_t style) {
  auto* window = static_cast<wxWindow*>(owner);
  if (wxIsMainThread()) return ShowSystemMessageBox(window, ToWxString(text), ToWxString(caption), style);
  // Another thread waits for the UI thread to show the box and answer.
  if (!wxTheApp) return IDCANCEL;
  // A promise cannot be copied, but the queued lambda must be; sharing it lets both sides reach
  // the same one.
  auto answer = std::make_shared<std::promise<int32_t>>();
  std::future<int32_t> result = answer->get_future();
  wxString wxText = ToWxString(text), wxCaption = ToWxString(caption);
  wxTheApp->CallAfter([=] { answer->set_value(ShowSystemMessageBox(window, wxText, wxCaption, style)); });
  // Blocks until the box is closed, so the caller must not hold a lock that the UI thread needs.
  return result.get();
}

}  // namespace qvn
