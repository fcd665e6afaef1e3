/*
 * Turns a list of menu items into a wx menu in the same order; it binds no handlers, so the choice
 * has to be handled by whoever shows the menu.
 */
#include "app/controller_menu.h"

#include <wx/menu.h>

#include "ui/menu_builder.h"
#include "ui/wx_text.h"

namespace qvn {

wxMenu* BuildMenu(const std::vector<MenuItem>& items) {
  auto* menu = new wxMenu;
  for (const MenuItem& item : items) {
    if (item.id == 0) {
      menu->AppendSeparator();
      continue;
    }
    const int id = MenuCommandToWxId(uint32_t(item.id));
    wxMenuItem* added = item.checkable ? menu->AppendCheckItem(id, ToWxString(item.text.c_str()))
                                       : menu->Append(id, ToWxString(item.text.c_str()));
    // Plain items are left out, as wx allows Check() on checkable ones only.
    if (item.checkable) added->Check(item.checked);
    added->Enable(item.enabled);
  }
  return menu;
}

}  // namespace qvn
