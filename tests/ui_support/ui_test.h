#pragma once
// The harness for tests that run real wx windows on a real X server.
//
// How a test binary gets it: link the `qvn_ui_test_support` object library
// (tests/CMakeLists.txt does so for tests/ui and tests/app). Its environment
// starts wx once per test process, before the first test and not in main, so
// that test discovery (which runs the binary with --gtest_list_tests at build
// time) needs no display. It also installs the UI's platform hooks
// (MessageBoxW shows the wx system box, IKwWaitCursor shows the busy cursor),
// sets GSETTINGS_BACKEND=memory and NO_AT_BRIDGE=1, points XDG_CONFIG_HOME,
// XDG_DATA_HOME and XDG_CACHE_HOME at a folder of the process (the toolkit
// writes nothing into the user's home; a case that needs its own per-user
// store sets XDG_CONFIG_HOME again), and embeds the
// LeakSanitizer suppressions for the toolkit's own libraries
// (lsan_toolkit.supp).
//
// Which X server: QVN_UI_DISPLAY when set (test.sh and the ASan run start one
// Xvfb for the whole ctest run through tests/ui_support/with_xvfb.sh);
// otherwise the process starts an Xvfb of its own and ends it by its pid, so
// a developer may simply run one binary by hand:
//     build/tests/test_ui --gtest_filter='MsgBox*'
// The developer's own DISPLAY is never used. Tray cases live in tests/ui_tray
// and run through tests/ui_support/tray_host.sh (its own Xvfb, trayer, and a
// fake notification service on a private D-Bus; see that script).
//
// CTest: suites whose name ends in "Rules" are pure tables and run in
// parallel; every other suite of test_ui/test_app holds the RESOURCE_LOCK
// "ui_display", because simulated input and screen captures need the
// display to themselves.
//
// Writing a case:
//   - Pump(ms) / PumpUntil(pred, ms) let the event loop run (never sleep).
//   - A modal dialog blocks the test; give its driver first:
//       int r = RunModal(dialog, [](wxDialog& d) { PressKey(WXK_RETURN); });
//     or, for a dialog that the code under test creates and shows itself:
//       WhenModalShown([](wxDialog& d) { ClickButton(d, 2); });
//       int r = box.DoModal(...);
//     A driver that fails to end the dialog is ended with EndModal(-1)
//     after the time-out, and the case fails.
//   - Input: PressKey, TypeText, ClickAt (wxUIActionSimulator over XTest),
//     or ClickButton (a posted wxEVT_BUTTON, no XTest).
//   - Capture(window, "control_state") saves build/ui-shots/control_state.png
//     (in-process screen capture) and returns the image for pixel checks.
//   - ScriptedMessageBoxes records every MessageBoxW call and answers it
//     from a list, for code that asks the system box a question.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "platform/message_box.h"

namespace qvn::uitest {

// Runs the event loop for ms milliseconds (also inside a modal loop).
void Pump(int ms = 30);
// Runs the event loop until done() is true or the time-out passes; done()'s
// last answer.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The modal dialog shown last, or none.
wxDialog* FindModalDialog();

// Runs driver once a modal dialog (other than those already showing) is up.
// The dialog is ended with -1 when none appears or the driver leaves it open
// past timeoutMs; either fails the running case.
void WhenModalShown(std::function<void(wxDialog&)> driver, int timeoutMs = 15000);
// The same for the toolkit's native dialogs (the GTK file and folder
// choosers), which are no wx windows: the driver runs once a new top-level X
// window is showing, with its screen rectangle. A chooser that stays open
// past the time-out fails the case (it cannot be ended from here).
void WhenNativeDialogShown(std::function<void(const wxRect&)> driver, int timeoutMs = 15000);
// dialog.ShowModal() with the driver run once it shows.
int RunModal(wxDialog& dialog, std::function<void(wxDialog&)> driver, int timeoutMs = 15000);

// Runs fn once after ms, from inside whatever event loop runs then (a popup
// menu's, for example).
void RunLater(int ms, std::function<void()> fn);

// Input through the X server (XTest); each waits for the events to arrive.
void PressKey(int keyCode, int modifiers = 0);
void TypeText(const char* text);
void MoveMouseTo(const wxPoint& screen);
void ClickAt(const wxPoint& screen, int button = 1);
void DoubleClickAt(const wxPoint& screen);
// The centre of a window, in screen coordinates.
wxPoint CentreOf(const wxWindow* window);
// Posts the press of the button with that id inside the window (no XTest).
void ClickButton(wxWindow& window, int id);

// Saves what the window shows as build/ui-shots/<name>.png and returns it.
wxImage Capture(wxWindow* window, const std::string& name);
// The same for a screen rectangle.
wxImage CaptureScreen(const wxRect& screen, const std::string& name);
// The folder the PNGs go to.
std::string ShotFolder();

// Tray cases (tests/ui_tray, run through tray_host.sh): true once the tray
// host owns the notification area of this display.
bool WaitForTrayHost(int timeoutMs = 15000);
// The balloons the fake notification service received so far, one JSON
// line each ({"app", "summary", "body", "timeout"}).
std::vector<std::string> ReceivedNotifications();

// Replaces the MessageBoxW handler for its lifetime: every call is recorded
// and answered with the next answer of the list (then with `otherwise`).
class ScriptedMessageBoxes {
 public:
  struct Call {
    std::u16string text;
    std::u16string caption;
    uint32_t style;
  };
  explicit ScriptedMessageBoxes(std::vector<int32_t> answers = {}, int32_t otherwise = 1);
  ~ScriptedMessageBoxes();
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  static int32_t Handle(void* owner, const char16_t* text, const char16_t* caption, uint32_t style);
  std::vector<int32_t> answers_;
  int32_t otherwise_;
  std::vector<Call> calls_;
  MessageBoxHandler previous_;
};

}  // namespace qvn::uitest
