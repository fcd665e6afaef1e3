#include "res/menu_table.h"

namespace qvn {
namespace {

// Menu 135: the notification-area icon's menu; Status (765) is its default.
constexpr MenuRow kTrayMenu[] = {
    {1501, u"&Start", 0},
    {1502, u"Sto&p", 0},
    {765, u"St&atus", kMenuDefault},
    {0, nullptr, kMenuSeparator},
    {57665, u"E&xit", 0},
};

constexpr MenuResource kMenus[] = {
    {135, kTrayMenu, sizeof(kTrayMenu) / sizeof(kTrayMenu[0])},
};

}  // namespace

const MenuBlock kUiControlMenus = {kMenus, sizeof(kMenus) / sizeof(kMenus[0])};

}  // namespace qvn
