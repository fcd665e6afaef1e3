#pragma once
// wx menus from the menu tables of res/menu_table.h.

#include <cstdint>

class wxMenu;

namespace qvn {

// wx keeps window and menu ids below 32767; the framework's commands of the
// tables above that (57664 About, 57665 Exit) are wx's own ids in menus and
// in the command events they send. Other ids pass unchanged.
int MenuCommandToWxId(uint32_t command);
uint32_t WxIdToMenuCommand(int id);

// A new menu (owned by the caller) with the rows of the menu resource, its
// sub-menus included; none for an unknown id.
wxMenu* BuildMenu(uint32_t menuId);

// The id of the menu's default item; 0 when it has none.
uint32_t DefaultMenuItem(uint32_t menuId);

}  // namespace qvn
