#pragma once
// The program's menus as tables, by resource id, standing in for the menu
// resources of the Windows build. A menu is a list of rows in display order;
// a row with kMenuPopup opens a sub-menu (its text is the sub-menu's title)
// that holds the rows up to the matching kMenuEnd row. Each area of the
// program keeps its menus in its own file under res/menus/.

#include <cstddef>
#include <cstdint>

namespace qvn {

inline constexpr uint32_t kMenuSeparator = 0x1;  // a separator line (no id, no text)
inline constexpr uint32_t kMenuDefault = 0x2;    // the menu's default item
inline constexpr uint32_t kMenuGrayed = 0x4;     // disabled when the menu is made
inline constexpr uint32_t kMenuPopup = 0x8;      // opens a sub-menu
inline constexpr uint32_t kMenuEnd = 0x10;       // closes the innermost sub-menu

struct MenuRow {
  uint32_t id;
  const char16_t* text;
  uint32_t flags;
};

struct MenuResource {
  uint32_t id;
  const MenuRow* rows;
  size_t count;
};

struct MenuBlock {
  const MenuResource* menus;
  size_t count;
};

extern const MenuBlock kUiControlMenus;

// The menu with that id, or an empty pointer.
const MenuResource* FindMenuResource(uint32_t id);

}  // namespace qvn
