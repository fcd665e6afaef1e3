#pragma once
// The images of the address book, the profile editor and the
// algorithm-order dialog, drawn in code: the order arrows and the reset
// image, and the commands of the address book's and the port list's tool
// bars (with the entry that puts one on its bar).

#include <cstdint>

#include <wx/bitmap.h>

namespace qvn {

class IKwStaticToolBar;

// 16 by 16: 1810 up, 1811 up disabled, 1812 down, 1813 down disabled, 1814
// reset; empty for other ids.
wxBitmap OrderButtonBitmap(int32_t id);

// 16 by 16 images of the address book's commands (1501, 770 to 776) and the
// port list's (780 to 783); empty for other ids.
wxBitmap EditorCommandBitmap(int32_t id);

// Adds the command to the bar with that image and its string-table text as
// label and tip.
void AddEditorCommandTool(IKwStaticToolBar* bar, int32_t id);

}  // namespace qvn
