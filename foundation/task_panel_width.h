#pragma once
// The widths the main window's side panel may take, for the panel's drag
// (ui/task_panel.h) and for a width read back from the layout file: a width
// of 0 would hide the panel and its edge for good, a huge one the port list.

#include <cstdint>

namespace qvn {

// Strictly between 5 scroll-bar widths and the parent's client width less 5
// scroll-bar widths.
bool AcceptTaskPanelWidth(int32_t width, int32_t parentClientWidth, int32_t cxVScroll);

}  // namespace qvn
