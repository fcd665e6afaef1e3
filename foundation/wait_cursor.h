#pragma once
// IKwWaitCursor: shows the wait cursor for the lifetime of the holder and
// restores the cursor that was showing before, also when the scope is left
// by an exception.

#include "platform/cursor.h"

namespace qvn {

struct IKwWaitCursor {
  CursorHandle previous = nullptr;

  IKwWaitCursor();
  ~IKwWaitCursor() { Restore(); }
  IKwWaitCursor(const IKwWaitCursor&) = delete;
  IKwWaitCursor& operator=(const IKwWaitCursor&) = delete;

  // Puts the held cursor back and forgets it; gives what SetCursor returned
  // (the empty handle when nothing was held).
  CursorHandle Restore();
};

}  // namespace qvn
