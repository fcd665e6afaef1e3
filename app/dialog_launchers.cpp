#include "app/dialog_launchers.h"

namespace qvn {

const DialogLaunchers& GetDialogLaunchers() {
  static const DialogLaunchers launchers = [] {
    DialogLaunchers l;
    // One line per dialog as it lands, for example:
    //   l.about = RunAboutDialog;
    return l;
  }();
  return launchers;
}

}  // namespace qvn
