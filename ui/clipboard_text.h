#pragma once
// Places a text on the clipboard (the empty text when none is given).

class wxWindow;

namespace qvn {

// False when the clipboard cannot be taken; nothing is left allocated then.
bool CopyTextToClipboard(const char16_t* text, wxWindow* owner);

}  // namespace qvn
