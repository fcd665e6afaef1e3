#pragma once
// What the main window's controller needs of the window. The wx frame
// implements it over its controls; the tests implement it with a fake that
// records what was shown and answers dialogs from a script.
//
// Everything is called on the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/main_menus.h"
#include "app/model/port_rows.h"
#include "app/model/recent_profiles.h"
#include "app/model/task_groups.h"
#include "foundation/wide_string.h"
#include "foundation/xml_node.h"

namespace qvn {

class IKwListViewColumns;

// The dialogs the window opens without building them itself.
enum class MainDialog { kAddressBook, kLoginAgent, kKnownHosts, kOptions, kAbout };

// A question of the engine or of Start that the user answers with a text.
struct InputRequest {
  std::u16string prompt;
  std::u16string caption;
  std::u16string initial;
  bool masked = false;
};

class IMainView {
 public:
  virtual ~IMainView() = default;

  // --- tool strip and profile box ---
  virtual void SetCommandStates(const CommandStates& states) = 0;
  virtual void ShowRecentProfiles(const RecentProfiles& list) = 0;

  // --- session display ---
  virtual void ShowTaskGroup(const TaskGroup& group) = 0;
  virtual void ShowPortRows(const std::vector<PortRow>& rows) = 0;
  virtual void SetPortListCaption(const std::u16string& caption) = 0;

  // --- connection log panel ---
  // Every line of the log, whatever the panel shows: the panel keeps the
  // lines while it is closed (and while the main window is hidden) and
  // shows them all when it opens.
  virtual void AppendLog(const std::u16string& line) = 0;
  // Empties the panel's text (a new session starts).
  virtual void ClearLog() = 0;
  // Shows the panel over the window, caret at the end, and gives it the
  // focus.
  virtual void ShowLog() = 0;
  virtual void CloseLog() = 0;
  // The panel is open (also while it is hidden with the main window).
  virtual bool IsLogVisible() const = 0;

  // --- tray and window ---
  // Hides the window to the notification area, or iconizes it where there
  // is none (so the window can always be reached again).
  virtual void HideToTray() = 0;
  virtual void ShowBalloon(const std::u16string& title, const std::u16string& text) = 0;
  virtual void SetTrayTip(const std::u16string& tip, int32_t icon) = 0;
  // Brings the window to the front when it is shown (an engine box or
  // prompt is about to appear).
  virtual void RaiseWindow() = 0;
  // Ends the program (the window is destroyed once no dialog runs).
  virtual void CloseProgram() = 0;
  // Posts a command to the window (it runs after the current one).
  virtual void PostCommand(int32_t command) = 0;

  // --- boxes and prompts ---
  // The in-house input dialog: 1 (OK, answer filled) or 2.
  virtual int32_t RunInputDialog(const InputRequest& request, IKwWideString& answer) = 0;
  // The in-house message box with MB_ style flags: the button (2 when it
  // cannot be shown).
  virtual int32_t RunMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) = 0;
  // The platform's box with a fixed caption.
  virtual int32_t RunPlatformBox(const std::u16string& text, const std::u16string& caption, uint32_t style) = 0;
  // The platform's box captioned from the window's title.
  virtual void ShowMessage(const std::u16string& text, uint32_t style) = 0;
  virtual bool CopyToClipboard(const std::u16string& text) = 0;
  virtual void OpenUrl(const std::u16string& url) = 0;
  // The owner for boxes shown below the window (the cryptographic engine's).
  virtual void* BoxOwner() = 0;

  // --- status refresh timer (period kRefreshPeriodMs) ---
  virtual void StartRefreshTimer() = 0;
  virtual void StopRefreshTimer() = 0;

  // --- dialogs of other parts of the program ---
  virtual bool HasDialog(MainDialog dialog) const = 0;
  virtual int32_t RunAddressBook(IKwWideString& profile) = 0;
  virtual void RunLoginAgent() = 0;
  virtual void RunKnownHosts(const char16_t* sshFolder, bool ssh2Only) = 0;
  virtual int32_t RunOptions(IKwWideString& homeText) = 0;
  virtual void RunAbout() = 0;

  // --- layout ---
  // The monitors' rectangles, the window's non-client height, its normal
  // rectangle (false when unknown), its client width and the width of a
  // vertical scroll bar.
  virtual std::vector<IKwRect> Monitors() const = 0;
  virtual int32_t NonClientHeight() const = 0;
  virtual bool GetNormalRect(IKwRect& rect) const = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ScrollBarWidth() const = 0;
  virtual void MoveWindowTo(const IKwRect& rect) = 0;
  virtual void ResizeWindow(int32_t width, int32_t height) = 0;
  virtual int32_t TaskPanelWidth() const = 0;
  virtual void SetTaskPanelWidth(int32_t width) = 0;
  // The port list's columns; none while the list does not exist.
  virtual IKwListViewColumns* PortListColumns() = 0;
};

// The clock of the status refresh (milliseconds, wrapping like a tick count).
class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint32_t NowMs() const = 0;
};

}  // namespace qvn
