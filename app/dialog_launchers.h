#pragma once
// The dialogs the main window opens but does not build itself: address
// book, Login Agent, known hosts, Options and About. Each is one entry
// point below. An entry that is empty leaves its command grayed out in the
// tool strip and the menus, so the window works before every dialog exists.
//
// How a dialog plugs in: write the entry point with the signature of its
// slot (in the dialog's own file), and assign it to the slot in
// GetDialogLaunchers() in app/dialog_launchers.cpp, the one place where
// the slots are filled. Nothing else in the main window changes.
//
// Every entry runs modally on the user-interface thread with the main
// window as owner. While one runs, a session may go on: its engine events
// (log lines, counters, host-key boxes, prompts and Login Agent requests)
// are served in the dialog's event loop.

#include <cstdint>
#include <functional>

#include "app/model/main_commands.h"
#include "foundation/wide_string.h"

class wxWindow;

namespace qvn {

class AppContext;

struct DialogLaunchers {
  // The address book. profile is the text of the recent-profile box in and
  // the chosen profile out: its name relative to the profiles folder
  // without ".qvn", "/"-separated ("Office/Gateway1"). Gives
  // kAddressBookSelect, kAddressBookStart, or anything else for no choice
  // (profile then unchanged). Offered only while no session exists.
  std::function<int32_t(wxWindow* owner, AppContext& app, IKwWideString& profile)> addressBook;

  // The Login Agent on app.agent.Keys(), the program's one store, which
  // sessions may add to and remove from while the dialog is open (keep
  // copies of kind and id, never entry pointers). Its switch is
  // app.LoginAgentEnabled() / SetLoginAgentEnabled; the dialog writes
  // "LoginAgent" to options.inx itself.
  std::function<void(wxWindow* owner, AppContext& app)> loginAgent;

  // The known hosts of sshFolder (the "ssh" folder, with a trailing "/");
  // only "known_hosts2" when ssh2Only.
  std::function<void(wxWindow* owner, const char16_t* sshFolder, bool ssh2Only)> knownHosts;

  // Options, offered only while no session exists. Gives kOptionsSaved
  // after Save, with homeText the home folder the options were saved
  // under; the main window then applies it (ApplyHomeFolderChange in
  // app/model/app_startup.h, which also reloads the options). Anything
  // else: nothing was saved.
  std::function<int32_t(wxWindow* owner, AppContext& app, IKwWideString& homeText)> options;

  // The About box.
  std::function<void(wxWindow* owner)> about;
};

// The program's launchers, filled in app/dialog_launchers.cpp.
const DialogLaunchers& GetDialogLaunchers();

}  // namespace qvn
