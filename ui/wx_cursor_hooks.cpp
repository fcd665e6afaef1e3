/*
 * Turns cursor handles into one on/off state and applies only its changes to the toolkit.
 * SetCursor may run on any thread, while Apply belongs to the UI thread.
 */
#include "ui/wx_cursor_hooks.h"

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

namespace qvn {
namespace {

// Only the addresses of these two serve as handles; their values are never read.
char gWaitToken;
char gNormalToken;

}  // namespace

CursorHandle WxCursorHooks::NormalCursor() { return &gNormalToken; }

CursorHandle WxCursorHooks::LoadWaitCursor() { return &gWaitToken; }

CursorHandle WxCursorHooks::SetCursor(CursorHandle cursor) {
  bool wait = cursor == &gWaitToken;
  // The exchange is atomic, so when two threads ask for the same change, only one of them sees it
  // and applies it.
  bool was = waitShowing_.exchange(wait);
  CursorHandle previous = was ? static_cast<CursorHandle>(&gWaitToken) : NormalCursor();
  if (wait != was) {
    // The toolkit's cursor belongs to the UI thread; other threads queue the
    // change there.
    if (wxIsMainThread()) {
      Apply(wait);
    } else if (wxTheApp) {
      wxTheApp->CallAfter([this, wait] { Apply(wait); });
    }
  }
  return previous;
}

// Busy cursor calls nest in the toolkit, so busyBegun_ keeps at most one begin outstanding and
// each end matched to it.
void WxCursorHooks::Apply(bool wait) {
  if (wait && !busyBegun_) {
    wxBeginBusyCursor();
    busyBegun_ = true;
  } else if (!wait && busyBegun_) {
    wxEndBusyCursor();
    busyBegun_ = false;
  }
}

WxCursorHooks& UiCursorHooks() {
  static WxCursorHooks hooks;
  return hooks;
}

}  // namespace qvn
