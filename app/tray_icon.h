#pragma once
// The notification-area icon: its tooltip, its menu ("&Start", "Sto&p",
// "St&atus", "E&xit", with Start or Stop grayed as the main window says)
// and a left click, which restores the main window. Menu choices go to
// the main window as commands.

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/taskbar.h>

#include "app/model/main_menus.h"

namespace qvn {

class TrayIcon : public wxTaskBarIcon {
 public:
  // owner gets the commands; grayCommands grays the menu's items.
  TrayIcon(wxWindow* owner, std::function<void(std::vector<MenuItem>&)> grayCommands);

  // The menu as it is built each time it opens.
  std::vector<MenuItem> MenuItems() const;

 protected:
  wxMenu* CreatePopupMenu() override;

 private:
  wxWindow* owner_;
  std::function<void(std::vector<MenuItem>&)> grayCommands_;
};

}  // namespace qvn
