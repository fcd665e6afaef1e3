#pragma once
// The main window's menus and the enabling of its commands, as data the
// window turns into its tool strip and pop-up menus.
//
// Tool strip (the main menu): "&Address Book", the profile box, "&Start",
// "Sto&p", and the "&Tools" drop-down: "Login &Agent", "&SSH Known
// Hosts", "Connection &Log", "&Options...", "Visit Product &Homepage",
// "&About Quorvane", "E&xit". A command whose dialog is not built is
// grayed.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

struct MenuItem {
  int32_t id = 0;  // 0: a separator
  std::u16string text;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
};

// The tool strip's four controls, set only when the state changes and by
// the commands (never by a periodic update).
struct CommandStates {
  bool profileBox = false;
  bool start = false;
  bool stop = false;
  bool addressBook = false;
};
CommandStates ComputeCommandStates(int32_t state, const std::u16string& profileText, bool haveAddressBook);

// The tool strip's texts and the label of the Tools drop-down.
extern const char16_t kAddressBookText[];
extern const char16_t kStartText[];
extern const char16_t kStopText[];
extern const char16_t kToolsText[];

struct ToolsMenuContext {
  bool loginAgentOn = false;
  bool logVisible = false;
  int32_t state = 0;
  bool haveLoginAgent = false;
  bool haveKnownHosts = false;
  bool haveOptions = false;
  bool haveAbout = false;
};
std::vector<MenuItem> BuildToolsMenu(const ToolsMenuContext& context);

// The port list's context menu: "Session Info" and "Copy Local Access IP"
// (grayed unless a session is connected), a separator, "Connection Log".
// An item whose text is missing from the string table is left out.
std::vector<MenuItem> BuildPortListMenu(bool connected);
// A right click on a task-panel item: "Copy Local Access IP" on the
// address item while connected; nothing otherwise.
std::vector<MenuItem> BuildTaskPanelMenu(int32_t itemId, bool connected);

// Every pop-up menu of the window (the tray menu among them): while a
// session exists Start is grayed, otherwise Stop.
void GraySessionCommands(std::vector<MenuItem>& items, bool sessionExists);

}  // namespace qvn
