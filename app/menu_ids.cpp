/*
 * Builds pop-up menus from item descriptions and translates between command numbers and menu ids.
 * About and Exit use the toolkit's stock ids and other commands keep their number, so both
 * switches must change together.
 */
#include "app/menu_ids.h"

#include <wx/defs.h>
#include <wx/menu.h>

#include "app/model/main_commands.h"
#include "ui/wx_text.h"

namespace qvn {

int MenuIdOf(int32_t command) {
  switch (command) {
    case kCmdAbout: return wxID_ABOUT;
    case kCmdExit: return wxID_EXIT;
    default: return int(command);
  }
}

int32_t CommandOfMenuId(int id) {
  switch (id) {
    case wxID_ABOUT: return kCmdAbout;
    case wxID_EXIT: return kCmdExit;
    default: return id;
  }
}

// The caller owns the returned menu. An item with id 0 becomes a separator.
wxMenu* BuildMenu(const std::vector<MenuItem>& items) {
  auto* menu = new wxMenu;
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    const int id = MenuIdOf(item.id);
    wxMenuItem* added = item.checkable ? menu->AppendCheckItem(id, ToWxString(item.text.c_str()))
                                       : menu->Append(id, ToWxString(item.text.c_str()));
    // Check is valid only on checkable items.
    if (item.checkable) added->Check(item.checked);
    added->Enable(item.enabled);
  }
  return menu;
}

}  // namespace qvn
