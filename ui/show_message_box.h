#pragma once
// The system message box with the product caption: the first window title
// found from the owner up through its parents, followed by
// " | QVN (Quorvane)" unless it already names the product; "QVN (Quorvane)"
// alone without one. The box centres itself over the owner's window.

#include <cstdint>
#include <string>

class wxWindow;

namespace qvn {

inline constexpr char16_t kProductTitle[] = u"QVN (Quorvane)";

// The caption for a box whose owner chain's first non-empty title is title
// (empty when there is none).
std::u16string ComposeMessageBoxCaption(const std::u16string& title);

// The first non-empty window text of the owner and its parents, as read
// into 256 units (so at most 255 are kept); empty without one.
std::u16string FirstWindowTitle(wxWindow* owner);

// MessageBoxW with that caption; the focus goes back to the owner after.
int32_t ShowMessageBox(wxWindow* owner, const char16_t* text, uint32_t type);

// ShowMessageBox with MB_ICONHAND and the string-table text of id, followed
// by "\n(" + detail + ") " when a detail is given; nothing is shown when the
// string is missing or empty.
void ShowResourceMessage(uint32_t id, const char16_t* detail, wxWindow* owner);

}  // namespace qvn
