#pragma once
// The mouse cursor, as far as code below the user interface needs it: show
// the wait cursor during long work and put the old one back afterwards.
//
// A cursor is an opaque handle whose meaning belongs to the user interface.
// Until the user interface installs its hooks (and in programs without a
// window) every call does nothing and gives the empty handle, so the engine
// runs headless unchanged. The hooks may be called from any thread; an
// implementation that must touch windows on its own thread marshals there.

namespace qvn {

using CursorHandle = void*;

class ICursorHooks {
 public:
  virtual ~ICursorHooks() = default;
  // The system's wait cursor.
  virtual CursorHandle LoadWaitCursor() = 0;
  // Shows the cursor (empty: none) and gives the one that was showing.
  virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
};

// Installs the hooks (an empty pointer puts the no-op default back). The
// hooks must outlive every call made through them.
void InstallCursorHooks(ICursorHooks* hooks);

CursorHandle LoadWaitCursor();
CursorHandle SetCursor(CursorHandle cursor);

}  // namespace qvn
