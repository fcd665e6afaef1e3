#pragma once
// A wx pop-up menu of the controller's menu items (app/model/main_menus.h).
// The commands above wx's id range (About 57664, Exit 57665) go under wx's
// own ids (ui/menu_builder.h); WxIdToMenuCommand takes them back.

#include <vector>

#include "app/model/main_menus.h"

class wxMenu;

namespace qvn {

// A new menu (owned by the caller) of the items, separators for id 0, each
// enabled and checked as given.
wxMenu* BuildMenu(const std::vector<MenuItem>& items);

}  // namespace qvn
