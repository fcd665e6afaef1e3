#pragma once
// The system message box that MessageBoxW (platform/message_box.h) shows once
// the user interface has installed its handler: a modal wx dialog with the
// Windows button sets, icons, default button and results. Escape and the
// close box answer Cancel only where the set has Cancel (OK alone answers OK,
// as the system box does); in the Yes/No and Abort/Retry/Ignore sets they do
// nothing, so the user must choose. The box is centred on its owner's
// window (else the active window, else the virtual screen) and held inside
// the virtual screen.

#include <cstdint>

#include <wx/string.h>

class wxWindow;

namespace qvn {

// The buttons of a style, left to right, as result ids (IDOK ...), and what
// Escape and the close box answer (0: they do nothing).
struct SystemBoxButtons {
  int32_t ids[3] = {0, 0, 0};
  int count = 0;
  int32_t closeResult = 0;
};
SystemBoxButtons SystemMessageBoxButtons(uint32_t style);

// The index of the default button (MB_DEFBUTTON1..4; the first when the
// style names one the set does not have).
int SystemMessageBoxDefaultIndex(uint32_t style, int count);

// The string id of a button's caption is its result id.
extern const int32_t IDTRYAGAIN;
extern const int32_t IDCONTINUE;

// Shows the box modally; owner may be empty. Must run on the UI thread.
int32_t ShowSystemMessageBox(wxWindow* owner, const wxString& text, const wxString& caption, uint32_t style);

// The handler for SetMessageBoxHandler: converts the texts and shows the box,
// marshalling to the UI thread when called from another one.
int32_t SystemMessageBoxHandler(void* owner, const char16_t* text, const char16_t* caption, uint32_t style);

}  // namespace qvn
