#include "app/tray_icon.h"

#include <wx/menu.h>

#include "app/menu_ids.h"
#include "app/model/main_commands.h"
#include "ui/wx_text.h"

namespace qvn {

TrayIcon::TrayIcon(wxWindow* owner, std::function<void(std::vector<MenuItem>&)> grayCommands)
    : owner_(owner), grayCommands_(std::move(grayCommands)) {
  // GTK sends only the press of a click; a double click is two presses,
  // and restoring twice is harmless.
  Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) {
    wxCommandEvent restore(wxEVT_MENU, kCmdTrayRestore);
    wxPostEvent(owner_, restore);
  });
}

std::vector<MenuItem> TrayIcon::MenuItems() const {
  std::vector<MenuItem> items = {{kCmdStart, u"&Start"}, {kCmdStop, u"Sto&p"}, {kCmdTrayRestore, u"St&atus"},
                                 {0, u""}, {kCmdExit, u"E&xit"}};
  if (grayCommands_) grayCommands_(items);
  return items;
}

wxMenu* TrayIcon::CreatePopupMenu() {
  wxMenu* menu = BuildMenu(MenuItems());
  // The menu's choices come to the icon; they belong to the main window.
  menu->Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
    wxCommandEvent command(wxEVT_MENU, CommandOfMenuId(e.GetId()));
    wxPostEvent(owner_, command);
  });
  return menu;
}

}  // namespace qvn
