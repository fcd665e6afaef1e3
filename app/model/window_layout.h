#pragma once
// The main window's layout between runs, in "layout.inx" of the settings
// folder:
//
//   <QuorvaneLayout WindowRect="left,top,right,bottom">
//     <TaskPanel Width="220"/>
//     <PortMappings ColumnWidths="80,180"/>
//   </QuorvaneLayout>
//
// Read once when the window is built and written once when it goes; the
// file is loaded first and changed in place, so what other code wrote
// survives. A missing or unreadable file gives the defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A stored task-panel width is used only within the bounds a drag of the
// panel's edge keeps (AcceptTaskPanelWidth).
#include "foundation/task_panel_width.h"
#include "foundation/xml_node.h"

namespace qvn {

struct WindowLayout {
  IKwRect windowRect;               // the normal (restored) rectangle; empty: none
  int32_t taskPanelWidth = -1;      // -1: none
  std::optional<std::u16string> columnWidths;  // "80,180"
};

// False (layout untouched) when the file cannot be read or has no root
// "QuorvaneLayout".
bool ReadWindowLayout(const char16_t* path, WindowLayout& layout);
// Writes the three values (the column widths only when given); failures
// are not reported.
void WriteWindowLayout(const char16_t* path, const WindowLayout& layout);

// Where a saved rectangle puts the window: moved and sized when it lies on
// a monitor; otherwise only sized, and only when its height exceeds the
// window's non-client height (a rectangle saved with a second screen that
// is gone keeps the window where the system put it).
enum class WindowPlacement { kUnchanged, kMoveAndSize, kSizeOnly };
WindowPlacement PlaceSavedWindow(const IKwRect& saved, const std::vector<IKwRect>& monitors, int32_t nonClientHeight);

}  // namespace qvn
