/*
 * Points the message box handler and the cursor hooks at their toolkit versions, and sets both to
 * null on removal.
 */
#include "ui/ui_platform_hooks.h"

#include "platform/cursor.h"
#include "platform/message_box.h"
#include "ui/system_message_box.h"
#include "ui/wx_cursor_hooks.h"

namespace qvn {

void InstallUiPlatformHooks() {
  SetMessageBoxHandler(&SystemMessageBoxHandler);
  InstallCursorHooks(&UiCursorHooks());
}

void RemoveUiPlatformHooks() {
  SetMessageBoxHandler(nullptr);
  InstallCursorHooks(nullptr);
}

}  // namespace qvn
