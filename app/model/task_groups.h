#pragma once
// The two groups of the main window's task panel: "Local Access Point"
// (the address the mappings listen on and the gateway) and "Connection
// Details" (protocol and negotiated algorithms), rebuilt on every change.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

// How an item is spaced from the next one: a caption sits tight on its
// value, a value (and the last item of a group) leaves room after it.
enum class TaskItemSpacing { kNormal, kPairCaption, kPairValue, kGroupEnd };

struct TaskItem {
  int32_t id = 0;
  std::u16string caption;  // may hold line feeds
  bool bold = false;
  TaskItemSpacing spacing = TaskItemSpacing::kNormal;
};

struct TaskGroup {
  int32_t id = 0;
  std::u16string caption;
  int32_t icon = 0;  // 0: none
  bool special = false;
  bool expandable = true;
  std::vector<TaskItem> items;
};

// Connected: the address text (FormatBindAddressText) and the gateway
// text; otherwise one item "Not connected.".
TaskGroup BuildAccessPointGroup(bool connected, const std::u16string& addressText, const std::u16string& gatewayText);
// Connected: the protocol item and the algorithms item read from the
// engine's session-information text; otherwise "Not connected.".
TaskGroup BuildConnectionDetailsGroup(bool connected, const char* infoText);

}  // namespace qvn
