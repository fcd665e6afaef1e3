#pragma once
// The address book's commands and which of them the selection of the
// profile tree allows, and the profile name it hands to the main window.

#include <cstdint>
#include <string>

namespace qvn {

// Command ids: the toolbar buttons, their accelerators and the dialog's
// results.
inline constexpr int32_t kCmdStartProfile = 1501;
inline constexpr int32_t kCmdNewProfile = 770;
inline constexpr int32_t kCmdEditProfile = 771;
inline constexpr int32_t kCmdRename = 772;
inline constexpr int32_t kCmdCloneProfile = 773;
inline constexpr int32_t kCmdDelete = 774;
inline constexpr int32_t kCmdNewFolder = 775;
inline constexpr int32_t kCmdRefresh = 776;
inline constexpr int32_t kCmdFocusTree = 768;

// The kinds of tree items, as the profile tree tells them.
inline constexpr int32_t kTreeItemNone = 0;
inline constexpr int32_t kTreeItemRoot = 1;
inline constexpr int32_t kTreeItemFolder = 2;
inline constexpr int32_t kTreeItemProfile = 3;

struct AddressBookCommandStates {
  bool start = false;
  bool newProfile = false;
  bool edit = false;
  bool rename = false;
  bool clone = false;
  bool remove = false;
  bool newFolder = false;
  bool refresh = false;
  bool select = false;  // the dialog's Select button
};

// The states for a selection of that kind (kTreeItemNone when nothing is
// selected).
AddressBookCommandStates CommandStatesFor(int32_t selectionKind);

// Whether the command acts on a selection of that kind.
bool CommandAllowed(int32_t command, int32_t selectionKind);

// The name by which the rest of the program knows a profile: its path below
// the profiles folder (folders joined by "/") without ".qvn".
std::u16string ProfileNameFromTreePath(const char16_t* relativePath);

}  // namespace qvn
