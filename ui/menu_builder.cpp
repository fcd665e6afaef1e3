/*
 * Turns a flat menu table into a tree of wx menus and translates command ids between the table and
 * wx. Popup and end rows bracket a sub-menu, so one pass with a stack of unfinished parents is
 * enough. Ids are translated as items are appended, and an event handler needs the reverse
 * translation to get the table's id back.
 */
#include "ui/menu_builder.h"

#include <vector>

#include <wx/menu.h>

#include "res/menu_table.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {
constexpr uint32_t kAppAbout = 57664;
constexpr uint32_t kAppExit = 57665;
}  // namespace

int MenuCommandToWxId(uint32_t command) {
  if (command == kAppAbout) return wxID_ABOUT;
  if (command == kAppExit) return wxID_EXIT;
  return static_cast<int>(command);
}

// The round trip holds only while no table row uses the value of wxID_ABOUT or wxID_EXIT itself.
uint32_t WxIdToMenuCommand(int id) {
  if (id == wxID_ABOUT) return kAppAbout;
  if (id == wxID_EXIT) return kAppExit;
  return static_cast<uint32_t>(id);
}

wxMenu* BuildMenu(uint32_t menuId) {
  const MenuResource* resource = FindMenuResource(menuId);
  if (!resource) return nullptr;
  auto* top = new wxMenu;
  std::vector<std::pair<wxMenu*, const MenuRow*>> open;  // sub-menus being filled
  wxMenu* current = top;
  for (size_t i = 0; i < resource->count; ++i) {
    const MenuRow& row = resource->rows[i];
    if (row.flags & kMenuSeparator) {
      current->AppendSeparator();
    } else if (row.flags & kMenuPopup) {
      // The row is kept with the parent because its text is needed only when the filled sub-menu
      // is attached, at the matching end row.
      open.emplace_back(current, &row);
      current = new wxMenu;
    } else if (row.flags & kMenuEnd) {
      // A surplus end row is skipped, so the top menu is never popped.
      if (open.empty()) continue;
      auto [parent, popupRow] = open.back();
      open.pop_back();
      parent->AppendSubMenu(current, ToWxString(popupRow->text));
      current = parent;
    } else {
      wxMenuItem* item = current->Append(MenuCommandToWxId(row.id), ToWxString(row.text));
      if (row.flags & kMenuGrayed) item->Enable(false);
    }
  }
  // A sub-menu left open by its table is closed at the end.
  while (!open.empty()) {
    auto [parent, popupRow] = open.back();
    open.pop_back();
    parent->AppendSubMenu(current, ToWxString(popupRow->text));
    current = parent;
  }
  return top;
}

// Gives the table's id, not wx's: a default Exit row yields 57665.
uint32_t DefaultMenuItem(uint32_t menuId) {
  const MenuResource* resource = FindMenuResource(menuId);
  if (!resource) return 0;
  for (size_t i = 0; i < resource->count; ++i) {
    if (resource->rows[i].flags & kMenuDefault) return resource->rows[i].id;
  }
  return 0;
}

}  // namespace qvn
