#pragma once
// The recently used profiles of the tool strip's profile box: at most five
// profile texts, most recent first, the box's edit text, its selected
// entry and its tooltip, and whether the list changed since it was read or
// written. The list is kept in "recent.profiles.inx" of the settings
// folder:
//
//   <RecentProfiles>
//     <Item Path="Office/Gateway1"/>
//     ...
//   </RecentProfiles>
//
// Reading takes the first five "Item" children with a non-empty "Path"
// (names compared exactly). Writing loads the file first and replaces only
// the root's children, so attributes written by other code survive; it is
// written whole through a temporary file.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

inline constexpr size_t kMaxRecentProfiles = 5;

struct RecentProfiles {
  std::vector<std::u16string> entries;
  std::u16string editText;
  std::u16string tooltip;
  int32_t selected = -1;  // -1: none
  bool dirty = false;

  // Puts a profile text at the top (an entry equal to it, matched exactly
  // first and else ignoring case, moves up and takes the new spelling) and
  // selects it. Nothing happens, dirty flag included, when it is on top
  // already.
  void Push(const std::u16string& text);
  // Entry `index` was picked from the list: it becomes the edit text and
  // the tooltip.
  void Select(int32_t index);
  // The box's list closed, or the box lost the focus, without a pick: the
  // edit text goes back to the selected entry (empty when none).
  void RevertEdit();
};

// The list of the file (at path); a missing, unreadable or foreign file
// gives an empty list. The edit text is the first entry, dirty is cleared.
void ReadRecentProfiles(RecentProfiles& list, const char16_t* path);
// Writes the list (at most five entries) and clears dirty, also when the
// write failed (failures are not reported). Nothing is written, dirty
// stays, when the file holds no root element that can take the list.
void WriteRecentProfiles(RecentProfiles& list, const char16_t* path);

}  // namespace qvn
