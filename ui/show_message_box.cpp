/*
 * Shows message boxes captioned after the window they belong to. The caption comes from the
 * nearest titled window, starting at the owner and going up through its parents, and the product
 * title is added to it where needed.
 */
#include "ui/show_message_box.h"

#include <wx/window.h>

#include "foundation/wide_string.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "platform/string_compare.h"
#include "ui/wx_text.h"

namespace qvn {

std::u16string ComposeMessageBoxCaption(const std::u16string& title) {
  if (title.empty()) return kProductTitle;
  // A title with a bar counts as already composed and stays as it is.
  if (title.find(u'|') != std::u16string::npos || lstrcmpiW(title.c_str(), kProductTitle) == 0) return title;
  return title + u" | " + kProductTitle;
}

std::u16string FirstWindowTitle(wxWindow* owner) {
  for (wxWindow* w = owner; w; w = w->GetParent()) {
    std::u16string title = ToU16String(w->GetLabel());
    // Cut to 255 UTF-16 units before any product title is added, so the caption can be longer.
    if (title.size() > 255) title.resize(255);
    if (!title.empty()) return title;
  }
  return {};
}

int32_t ShowMessageBox(wxWindow* owner, const char16_t* text, uint32_t type) {
  std::u16string caption = ComposeMessageBoxCaption(FirstWindowTitle(owner));
  int32_t result = MessageBoxW(owner, text, caption.c_str(), type);
  if (owner) owner->SetFocus();
  return result;
}

void ShowResourceMessage(uint32_t id, const char16_t* detail, wxWindow* owner) {
  IKwWideString text;
  text.LoadString(id);
  if (text.IsEmpty()) return;
  if (detail && *detail) {
    // A detail "x" adds a second line "(x) " to the message.
    text.Append(u"\n(");
    text.Append(detail);
    text.Append(u") ");
  }
  ShowMessageBox(owner, text.GetString(), MB_ICONHAND);
}

}  // namespace qvn
