#include "ui/clipboard_text.h"

#include <wx/clipbrd.h>

#include "ui/wx_text.h"

namespace qvn {

bool CopyTextToClipboard(const char16_t* text, wxWindow*) {
  wxClipboard* clipboard = wxTheClipboard;
  if (!clipboard || !clipboard->Open()) return false;
  bool placed = clipboard->SetData(new wxTextDataObject(ToWxString(text)));
  // With a clipboard manager running, the text outlives the program.
  if (placed) clipboard->Flush();
  clipboard->Close();
  return placed;
}

}  // namespace qvn
