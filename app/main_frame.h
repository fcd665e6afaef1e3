#pragma once
// MainFrame: the program's main window ("QVN | Quorvane"). It holds the
// tool bar (Address Book, the recent-profile box, Start, Stop and the Tools
// drop-down), the task panel, the port list with its caption strip, the
// floating connection log and the tray icon (the controls of ui/), and
// shows what the controller (app/model/main_controller.h) tells it; every
// command goes to the controller. Engine events reach it through the session event bridge:
// an engine thread queues a wake-up event, and its handler drains the
// bridge on this thread.
//
// Closing: Escape, Enter and the close box hide the window to the
// notification area, or iconize it where there is none. Only Exit (and the
// end of the process) destroys it; a dialog that is open then is ended
// first, so the window never goes under a running event loop of its own.

#include <cstdint>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/dialog_launchers.h"
#include "app/model/main_controller.h"
#include "app/model/main_view.h"
#include "ui/list_view.h"
#include "ui/log_panel.h"

class wxComboBox;
class wxMenuEvent;

namespace qvn {

class AppContext;
class IKwStaticToolBar;
class IKwTaskPanel;
class IKwTrayIcon;

// The id of the tool bar's "Tools" drop-down (no command of its own).
inline constexpr int kToolsDropDownId = 1599;

class MainFrame : public wxFrame, public IMainView {
 public:
  MainFrame(AppContext& app, const DialogLaunchers& dialogs, const std::u16string& startupProfile);
  ~MainFrame() override;

  MainController* controller() { return controller_.get(); }
  // Runs a command as its menu item, button or key would.
  void RunCommand(int32_t command);
  // The process was asked to end (SIGTERM): as Exit.
  void EndOnRequest();

  // The parts, for tests.
  IKwStaticToolBar* toolBar() const { return toolBar_; }
  wxComboBox* profileBox() const { return profileBox_; }
  IKwTaskPanel* taskPanel() const { return taskPanel_; }
  wxListCtrl* portList() const { return portList_.list(); }
  IKwLogPanel& logPanel() { return logPanel_; }
  IKwTrayIcon* trayIcon() const { return tray_.get(); }
  const std::u16string& portListCaption() const { return portList_.caption(); }
  wxRect captionRect() const { return portList_.captionRect(); }
  void RecalcLayout();

  // --- IMainView ---
  void SetCommandStates(const CommandStates& states) override;
  void ShowRecentProfiles(const RecentProfiles& list) override;
  void ShowTaskGroup(const TaskGroup& group) override;
  void ShowPortRows(const std::vector<PortRow>& rows) override;
  void SetPortListCaption(const std::u16string& caption) override;
  void AppendLog(const std::u16string& line) override;
  void ClearLog() override;
  void ShowLog() override;
  void CloseLog() override;
  bool IsLogVisible() const override;
  void HideToTray() override;
  void ShowBalloon(const std::u16string& title, const std::u16string& text) override;
  void SetTrayTip(const std::u16string& tip, int32_t icon) override;
  void RaiseWindow() override;
  void CloseProgram() override;
  void PostCommand(int32_t command) override;
  int32_t RunInputDialog(const InputRequest& request, IKwWideString& answer) override;
  int32_t RunMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) override;
  int32_t RunPlatformBox(const std::u16string& text, const std::u16string& caption, uint32_t style) override;
  void ShowMessage(const std::u16string& text, uint32_t style) override;
  bool CopyToClipboard(const std::u16string& text) override;
  void OpenUrl(const std::u16string& url) override;
  void* BoxOwner() override { return this; }
  void StartRefreshTimer() override;
  void StopRefreshTimer() override;
  bool HasDialog(MainDialog dialog) const override;
  int32_t RunAddressBook(IKwWideString& profile) override;
  void RunLoginAgent() override;
  void RunKnownHosts(const char16_t* sshFolder, bool ssh2Only) override;
  int32_t RunOptions(IKwWideString& homeText) override;
  void RunAbout() override;
  std::vector<IKwRect> Monitors() const override;
  int32_t NonClientHeight() const override;
  bool GetNormalRect(IKwRect& rect) const override;
  int32_t ClientWidth() const override;
  int32_t ScrollBarWidth() const override;
  void MoveWindowTo(const IKwRect& rect) override;
  void ResizeWindow(int32_t width, int32_t height) override;
  int32_t TaskPanelWidth() const override;
  void SetTaskPanelWidth(int32_t width) override;
  IKwListViewColumns* PortListColumns() override { return columns_.get(); }

 private:
  class SteadyClock : public IClock {
   public:
    uint32_t NowMs() const override;
  };

  void CreateCommandBars();
  void CreateTaskPanel();
  void CreatePortList();
  void CreateTrayIcon();
  void BindEvents();
  void BindProfileBox();
  void OnPaint(wxPaintEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnTaskPanelNotify(wxCommandEvent& event);
  void ShowToolsMenu();
  void PopupItems(const std::vector<MenuItem>& items, const wxPoint& screen);
  void DropProfileList();
  void MoveFocusOffGrayedBox();
  void RestoreFromTray();
  void RememberNormalRect();
  // Ends every modal dialog that is open (with 2, the "closed" answer);
  // true when there was one.
  bool EndModalDialogs();
  void FinishClose();
  // Counts the dialog loops (which EndModalDialogs ends) and the pop-up
  // menu loops (which end only when the user leaves the menu) running
  // under this window's calls.
  struct ModalScope {
    explicit ModalScope(int& depth) : depth_(depth) { ++depth_; }
    explicit ModalScope(MainFrame& frame) : ModalScope(frame.dialogDepth_) {}
    ~ModalScope() { --depth_; }
    int& depth_;
  };
  int dialogDepth_ = 0;
  int popupDepth_ = 0;
  int closeWaits_ = 0;
  bool endRequested_ = false;

  AppContext& app_;
  DialogLaunchers dialogs_;
  std::shared_ptr<SessionEventBridge> bridge_;
  SteadyClock clock_;
  std::unique_ptr<MainController> controller_;

  IKwStaticToolBar* toolBar_ = nullptr;
  wxComboBox* profileBox_ = nullptr;
  // The box's list opened and nothing was picked from it yet; the box is
  // being filled by the controller (its own changes are no typing).
  bool profilePicked_ = false;
  bool showingRecent_ = false;
  // The control of this window that had the focus last (GTK gives it the
  // window's keys again when the window is active, grayed or not).
  wxWeakRef<wxWindow> lastFocus_;
  IKwTaskPanel* taskPanel_ = nullptr;
  IKwListView portList_;
  std::unique_ptr<IKwListViewColumns> columns_;
  IKwLogPanel logPanel_;
  std::unique_ptr<IKwTrayIcon> tray_;
  wxTimer refreshTimer_;
  wxTimer closeRetry_;
  wxRect normalRect_;
  bool haveNormalRect_ = false;
  bool closing_ = false;
  bool iconizedForLackOfTray_ = false;

 public:
  // The last hide iconized the window: there is no notification area.
  bool iconizedForLackOfTray() const { return iconizedForLackOfTray_; }
};

}  // namespace qvn
