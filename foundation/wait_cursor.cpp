/*
 * Swaps cursors on construction; Restore clears its handle, so the destructor's later call does
 * nothing.
 */
#include "foundation/wait_cursor.h"

namespace qvn {

IKwWaitCursor::IKwWaitCursor() : previous(SetCursor(LoadWaitCursor())) {}

CursorHandle IKwWaitCursor::Restore() {
  if (!previous) return nullptr;
  CursorHandle shown = SetCursor(previous);
  previous = nullptr;
  return shown;
}

}  // namespace qvn
