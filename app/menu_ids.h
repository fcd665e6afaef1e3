#pragma once
// The toolkit takes menu item ids below 0x7fff only, so the two commands
// with larger ids (About 57664, Exit 57665) are menu items under the
// toolkit's own ids, and taken back when chosen. Also builds a menu from
// the controller's items.

#include <cstdint>
#include <vector>

#include "app/model/main_menus.h"

class wxMenu;

namespace qvn {

int MenuIdOf(int32_t command);
int32_t CommandOfMenuId(int id);
// A pop-up menu of the items (separators for id 0), each enabled and
// checked as given.
wxMenu* BuildMenu(const std::vector<MenuItem>& items);

}  // namespace qvn
