/*
 * Turns the session state and a few availability flags into menu entries and enabled flags,
 * without touching a window or keeping any state. The Tools menu has its texts in the code, while
 * the port list and task panel menus look theirs up in the string table by command id.
 * GraySessionCommands is a later pass over a finished list, so it must run after the items have
 * been added.
 */
#include "app/model/main_menus.h"

#include "app/model/main_commands.h"
#include "app/model/text_convert.h"

namespace qvn {

const char16_t kAddressBookText[] = u"&Address Book";
const char16_t kStartText[] = u"&Start";
const char16_t kStopText[] = u"Sto&p";
const char16_t kToolsText[] = u"&Tools";

namespace {

MenuItem Item(int32_t id, const char16_t* text, bool enabled) {
  MenuItem item;
  item.id = id;
  item.text = text;
  item.enabled = enabled;
  return item;
}

MenuItem Check(int32_t id, const char16_t* text, bool enabled, bool checked) {
  MenuItem item = Item(id, text, enabled);
  item.checkable = true;
  item.checked = checked;
  return item;
}

// A default MenuItem has id 0, which marks a separator.
MenuItem Separator() { return MenuItem(); }

// A string-table item; false when the table has no text for it.
bool AddStringItem(std::vector<MenuItem>& items, int32_t id, bool enabled) {
  std::u16string text = StringResource(uint32_t(id));
  if (text.empty()) return false;
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  item.enabled = enabled;
  items.push_back(std::move(item));
  return true;
}

}  // namespace

// Stop is enabled in every state but idle, so an attempt that is still connecting can be stopped.
// When idle with an empty profile text, Start and the profile box are off, and only the address
// book can be on.
CommandStates ComputeCommandStates(int32_t state, const std::u16string& profileText, bool haveAddressBook) {
  const bool idle = state == kStateIdle;
  CommandStates s;
  s.profileBox = idle && !profileText.empty();
  s.start = s.profileBox;
  s.stop = !idle;
  s.addressBook = idle && haveAddressBook;
  return s;
}

std::vector<MenuItem> BuildToolsMenu(const ToolsMenuContext& c) {
  return {
      Check(kCmdLoginAgent, u"Login &Agent", c.haveLoginAgent, c.loginAgentOn),
      Item(kCmdKnownHosts, u"&SSH Known Hosts", c.haveKnownHosts),
      Check(kCmdConnectionLog, u"Connection &Log", true, c.logVisible),
      Separator(),
      Item(kCmdOptions, u"&Options...", c.haveOptions && c.state == kStateIdle),
      Separator(),
      Item(kCmdVisitHomepage, u"Visit Product &Homepage", true),
      Item(kCmdAbout, u"&About Quorvane", c.haveAbout),
      Separator(),
      Item(kCmdExit, u"E&xit", true),
  };
}

std::vector<MenuItem> BuildPortListMenu(bool connected) {
  std::vector<MenuItem> items;
  AddStringItem(items, kCmdSessionInfo, connected);
  AddStringItem(items, kCmdCopyLocalAccessIp, connected);
  items.push_back(Separator());
  AddStringItem(items, kCmdConnectionLog, true);
  return items;
}

// An empty list means there is no menu to show for this item.
std::vector<MenuItem> BuildTaskPanelMenu(int32_t itemId, bool connected) {
  std::vector<MenuItem> items;
  if (itemId == kAddressItemId && connected) AddStringItem(items, kCmdCopyLocalAccessIp, true);
  return items;
}

// Only ever disables, so an item that was already grayed for another reason stays grayed.
void GraySessionCommands(std::vector<MenuItem>& items, bool sessionExists) {
  for (MenuItem& item : items) {
    if (item.id == (sessionExists ? kCmdStart : kCmdStop)) item.enabled = false;
  }
}

}  // namespace qvn
