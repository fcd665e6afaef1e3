#pragma once
// Connects the layers below the user interface to the toolkit: MessageBoxW
// shows the system message box of ui/system_message_box.h and the cursor
// hooks show the toolkit's busy cursor. The program calls it once its wx
// application object exists (the UI test harness does the same).

namespace qvn {

void InstallUiPlatformHooks();
// Puts the headless defaults back (before the wx application object goes).
void RemoveUiPlatformHooks();

}  // namespace qvn
