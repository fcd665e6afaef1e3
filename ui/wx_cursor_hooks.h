#pragma once
// The cursor hooks of platform/cursor.h over the toolkit's busy cursor, so
// that IKwWaitCursor (foundation/wait_cursor.h) shows the wait cursor in every
// window of the program. The two handles stand for "the wait cursor" and
// "the normal cursor"; nested holders keep the wait cursor until the
// outermost one restores the normal cursor.

#include <atomic>

#include "platform/cursor.h"

namespace qvn {

class WxCursorHooks : public ICursorHooks {
 public:
  CursorHandle LoadWaitCursor() override;
  CursorHandle SetCursor(CursorHandle cursor) override;

  // The handle of the normal cursor (what SetCursor gives while no wait
  // cursor shows).
  static CursorHandle NormalCursor();
  bool IsWaitShowing() const { return waitShowing_.load(); }

 private:
  void Apply(bool wait);
  std::atomic<bool> waitShowing_{false};
  bool busyBegun_ = false;  // UI thread only
};

// The program-wide instance; installed by InstallUiPlatformHooks.
WxCursorHooks& UiCursorHooks();

}  // namespace qvn
