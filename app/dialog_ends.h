#pragma once
// The ways out of a dialog that are none of its buttons: Escape and the
// close box end it as Cancel does (result 2), whatever buttons it has.

#include <functional>

class wxDialog;

namespace qvn {

// cancel runs for both (it ends the dialog, after undoing what it must).
void EndLikeCancelOnEscapeAndClose(wxDialog& dialog, std::function<void()> cancel);

}  // namespace qvn
