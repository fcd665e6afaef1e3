/*
 * Fills the table of dialog entry points on the first call and hands out that same constant table
 * from then on.
 */
#include "app/dialog_launchers.h"

#include "app/about_dialog.h"
#include "app/address_book_dlg.h"
#include "app/known_hosts_dialog.h"
#include "app/login_agent_dialog.h"
#include "app/options_dialog.h"

namespace qvn {

const DialogLaunchers& GetDialogLaunchers() {
  // The language runs this initialiser only once.
  static const DialogLaunchers launchers = [] {
    DialogLaunchers l;
    // One line per dialog as it lands.
    l.addressBook = RunAddressBook;
    l.loginAgent = RunLoginAgentDialog;
    l.knownHosts = RunKnownHostsDialog;
    l.options = RunOptionsDialog;
    l.about = RunAboutDialog;
    return l;
  }();
  return launchers;
}

}  // namespace qvn
