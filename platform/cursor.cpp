/*
 * Forwards cursor calls to the installed hooks, or gives null without them.
 */
#include "platform/cursor.h"

#include <atomic>

namespace qvn {
namespace {
std::atomic<ICursorHooks*> gHooks{nullptr};
}  // namespace

void InstallCursorHooks(ICursorHooks* hooks) { gHooks.store(hooks); }

CursorHandle LoadWaitCursor() {
  // Loaded once, so the test and the call use the same pointer.
  ICursorHooks* hooks = gHooks.load();
  return hooks ? hooks->LoadWaitCursor() : nullptr;
}

CursorHandle SetCursor(CursorHandle cursor) {
  ICursorHooks* hooks = gHooks.load();
  return hooks ? hooks->SetCursor(cursor) : nullptr;
}

}  // namespace qvn
