/*
 * Drives the main window: commands arrive by id in OnCommand, act on the session, the
 * recent-profile list or a dialog, and the results go to the view. Session state changes go
 * through SetSessionState, which redraws what depends on it. Starts are posted as kCmdStart
 * instead of being called directly, so they run as commands of their own. Bursts of session
 * activity are gathered by a timer before the tray tip and list caption are redrawn. The recent
 * list and the layout live in files under the application folder, read in Initialize and written
 * back on exit or destruction.
 */
#include "app/model/main_controller.h"

#include "app/model/app_startup.h"
#include "app/model/main_commands.h"
#include "app/model/main_window_texts.h"
#include "app/model/product_homepage.h"
#include "app/model/session_texts.h"
#include "app/model/text_convert.h"
#include "app/model/window_layout.h"
#include "foundation/column_widths.h"
#include "platform/message_box_flags.h"

namespace qvn {

MainController::MainController(AppContext& app, IMainView& view, const IClock& clock,
                               std::shared_ptr<SessionEventBridge> bridge)
    : app_(app), view_(view), clock_(clock), bridge_(std::move(bridge)) {
  // The bridge is shared and may outlive the controller, yet it is given a plain pointer to it;
  // the destructor must therefore detach.
  bridge_->Attach(this);
}

MainController::~MainController() {
  // Detaching comes first so that no event reaches this object while the session is being taken
  // down.
  bridge_->Detach();
  DeleteSession();
}

// ------------------------------------------------------------ start-up

void MainController::Initialize() {
  // The list is read before the state is set, because SetSessionState computes the command states
  // from recent_.editText.
  ReadRecentList();
  UpdatePortListCaption();
  SetSessionState(kStateIdle);
  ReadLayout();
  view_.PostCommand(kCmdStartup);
}

void MainController::OnStartupCommand() {
  RefreshAccessPointGroup();
  RefreshConnectionDetailsGroup();
  std::u16string profile = std::move(startupProfile_);
  // A moved-from string has no guaranteed content. Clearing it makes sure that a second start-up
  // command does not start the profile again.
  startupProfile_.clear();
  if (profile.empty()) return;
  PushRecentProfile(profile);
  view_.PostCommand(kCmdStart);
}

void MainController::OnDestroy() { WriteLayout(); }

// ------------------------------------------------------------ commands

bool MainController::OnCommand(int32_t command) {
  switch (command) {
    case kCmdStartup: OnStartupCommand(); return true;
    case kCmdAddressBook: OnAddressBook(); return true;
    case kCmdStart: OnStart(); return true;
    case kCmdStop: OnStop(); return true;
    case kCmdLoginAgent: OnLoginAgent(); return true;
    case kCmdKnownHosts: OnKnownHosts(); return true;
    case kCmdConnectionLog: OnConnectionLog(); return true;
    case kCmdOptions: OnOptions(); return true;
    case kCmdVisitHomepage: OnVisitHomepage(); return true;
    case kCmdAbout: OnAbout(); return true;
    case kCmdExit: OnExit(); return true;
    case kCmdSessionInfo: OnSessionInfo(); return true;
    case kCmdCopyLocalAccessIp: OnCopyLocalAccessIp(); return true;
    default: return false;
  }
}

void MainController::OnAddressBook() {
  if (session_ || !view_.HasDialog(MainDialog::kAddressBook)) return;
  // The dialog starts from the text now in the profile box and returns its choice in the same
  // string. Any result other than select or start leaves the list alone.
  IKwWideString profile(recent_.editText.c_str());
  const int32_t result = view_.RunAddressBook(profile);
  if (result != kAddressBookSelect && result != kAddressBookStart) return;
  PushRecentProfile(profile.GetString());
  // The commands depend on the box's text, which the push may have changed.
  UpdateCommandStates();
  if (result == kAddressBookStart) view_.PostCommand(kCmdStart);
}

void MainController::OnLoginAgent() {
  if (view_.HasDialog(MainDialog::kLoginAgent)) view_.RunLoginAgent();
}

void MainController::OnKnownHosts() {
  if (!view_.HasDialog(MainDialog::kKnownHosts)) return;
  IKwWideString folder;
  GetSshFolderPath(app_.settings, folder);
  view_.RunKnownHosts(folder.GetString(), true);
}

void MainController::OnConnectionLog() {
  if (view_.IsLogVisible()) {
    view_.CloseLog();
    autoHideLog_ = true;
  } else {
    view_.ShowLog();
    autoHideLog_ = false;
  }
}

void MainController::OnOptions() {
  if (state_ != kStateIdle || !view_.HasDialog(MainDialog::kOptions)) return;
  // The list belongs to the home folder in use now; the dialog may change it.
  if (recent_.dirty) WriteRecentList();
  IKwWideString home;
  home.CopyFrom(app_.settings.homePath);
  if (view_.RunOptions(home) != kOptionsSaved) return;
  if (!ApplyHomeFolderChange(app_, home.GetString(), view_.BoxOwner()))
    view_.ShowMessage(StringResource(501), MB_ICONHAND);
  // SettingsFile works out the folder on each call, so this reads the list of whichever home
  // folder is in use now, also when applying the change failed.
  ReadRecentList();
  UpdateCommandStates();
}

void MainController::OnVisitHomepage() { view_.OpenUrl(GetProductHomepage(app_.settings.userFolders)); }

void MainController::OnAbout() {
  if (view_.HasDialog(MainDialog::kAbout)) view_.RunAbout();
}

void MainController::OnExit() {
  // OnDestroy saves only the layout, so unsaved list changes have to be written before the program
  // closes.
  if (recent_.dirty) WriteRecentList();
  view_.CloseProgram();
}

void MainController::OnSessionInfo() {
  if (!session_) return;
  IKwByteString info;
  session_->GetSessionInfoText(info);
  std::u16string text = FromAnsi(info.GetString());
  // A session that has nothing to tell yet shows no box.
  if (text.empty()) return;
  std::u16string caption = FromAnsi(session_->settings.connectionParams.host.GetString());
  if (!caption.empty()) caption += kCaptionSeparator;
  caption += kProductTitle;
  view_.RunPlatformBox(text, caption, MB_ICONINFORMATION);
}

void MainController::OnCopyLocalAccessIp() {
  if (state_ != kStateConnected) return;
  view_.CopyToClipboard(LocalAccessIpText(boundAddress_, LocalAddresses()));
}

// ------------------------------------------------------------ profile box

void MainController::OnRecentSelected(int32_t index) {
  recent_.Select(index);
  view_.ShowRecentProfiles(recent_);
}

void MainController::OnRecentEdited() {
  recent_.RevertEdit();
  view_.ShowRecentProfiles(recent_);
}

void MainController::OnRecentTextChanged(const std::u16string& text) { recent_.editText = text; }

void MainController::PushRecentProfile(const std::u16string& text) {
  recent_.Push(text);
  view_.ShowRecentProfiles(recent_);
}

std::u16string MainController::SettingsFile(const char16_t* name) const {
  IKwWideString folder;
  app_.settings.GetFolderPath(folder, kAppFolderKind);
  folder.AppendBackslash();
  folder.Append(name);
  return folder.GetString();
}

void MainController::ReadRecentList() {
  ReadRecentProfiles(recent_, SettingsFile(u"recent.profiles.inx").c_str());
  view_.ShowRecentProfiles(recent_);
}

void MainController::WriteRecentList() { WriteRecentProfiles(recent_, SettingsFile(u"recent.profiles.inx").c_str()); }

// ------------------------------------------------------------ menus

std::vector<MenuItem> MainController::ToolsMenu() const {
  ToolsMenuContext c;
  c.loginAgentOn = app_.LoginAgentEnabled();
  c.logVisible = view_.IsLogVisible();
  c.state = state_;
  c.haveLoginAgent = view_.HasDialog(MainDialog::kLoginAgent);
  c.haveKnownHosts = view_.HasDialog(MainDialog::kKnownHosts);
  c.haveOptions = view_.HasDialog(MainDialog::kOptions);
  c.haveAbout = view_.HasDialog(MainDialog::kAbout);
  std::vector<MenuItem> items = BuildToolsMenu(c);
  // The builder's context carries the state but not whether a session object exists, so commands
  // that need one are adjusted afterwards. PortListMenu does the same.
  GraySessionCommands(items, session_ != nullptr);
  return items;
}

std::vector<MenuItem> MainController::PortListMenu() const {
  std::vector<MenuItem> items = BuildPortListMenu(Connected());
  GraySessionCommands(items, session_ != nullptr);
  return items;
}

std::vector<MenuItem> MainController::TaskPanelMenu(int32_t itemId) const {
  return BuildTaskPanelMenu(itemId, state_ == kStateConnected);
}

// ------------------------------------------------------------ displays

void MainController::UpdateCommandStates() {
  view_.SetCommandStates(ComputeCommandStates(state_, recent_.editText, view_.HasDialog(MainDialog::kAddressBook)));
}

void MainController::SetSessionState(int32_t state) {
  // The state is stored first because every refresh below reads it, some through Connected().
  // Setting state_ directly would leave the window showing the old state.
  state_ = state;
  UpdateCommandStates();
  RefreshAccessPointGroup();
  RefreshConnectionDetailsGroup();
  UpdateTrayTip();
}

std::vector<std::u16string> MainController::LocalAddresses() const {
  return localAddresses_ ? localAddresses_() : std::vector<std::u16string>();
}

void MainController::RefreshAccessPointGroup() {
  const bool connected = Connected();
  view_.ShowTaskGroup(BuildAccessPointGroup(
      connected, connected ? FormatBindAddressText(boundAddress_, LocalAddresses()) : std::u16string(), gatewayText_));
}

void MainController::RefreshConnectionDetailsGroup() {
  IKwByteString info;
  const bool connected = Connected();
  // Connected() includes the check that session_ is set, so the pointer is used only behind it.
  if (connected) session_->GetSessionInfoText(info);
  view_.ShowTaskGroup(BuildConnectionDetailsGroup(connected, info.GetString()));
}

void MainController::UpdateTrayTip() {
  // trayTip_ is kept between calls, so BuildTrayTip is handed the last tip; the view is called
  // only when it returns true.
  if (BuildTrayTip(state_, session_ != nullptr, boundAddress_, activeSessions_, trayTip_))
    view_.SetTrayTip(trayTip_.text, trayTip_.icon);
}

void MainController::UpdatePortListCaption() {
  view_.SetPortListCaption(PortListCaption(Connected() ? activeSessions_ : 0));
}

int32_t MainController::FillPortList(int32_t* failed) {
  std::vector<PortRow> rows;
  int32_t listening = 0;
  // Without a connection *failed is not written, so the caller has to set it beforehand. The empty
  // rows are still shown, which clears the list, and the result is 0.
  if (Connected()) listening = BuildPortRows(session_->localMappings, rows, failed);
  view_.ShowPortRows(rows);
  return listening;
}

void MainController::ScheduleStatusRefresh() {
  // Each event moves the tick forward even when the timer already runs, so the refresh waits for a
  // quiet period after the latest event.
  lastEventTick_ = clock_.NowMs();
  if (refreshTimerRunning_) return;
  refreshTimerRunning_ = true;
  view_.StartRefreshTimer();
}

void MainController::OnRefreshTimer() {
  // With the last event at 1500, a tick at 1900 gives 400 and keeps waiting; one at 2400 gives 900
  // and refreshes. The 32-bit unsigned difference stays right when the counter wraps: from
  // 0xFFFFFF00 to 0x300 it is 0x400, or 1024 ms.
  if (!refreshTimerRunning_ || uint32_t(clock_.NowMs() - lastEventTick_) < kRefreshPeriodMs) return;
  view_.StopRefreshTimer();
  refreshTimerRunning_ = false;
  UpdateTrayTip();
  UpdatePortListCaption();
}

void MainController::Log(const std::u16string& line) {
  log_.AppendLine(line);
  view_.AppendLog(line);
}

// ------------------------------------------------------------ layout

void MainController::ReadLayout() {
  WindowLayout layout;
  // Without a readable layout the window, panel and columns keep their present sizes.
  if (!ReadWindowLayout(SettingsFile(u"layout.inx").c_str(), layout)) return;
  const IKwRect& r = layout.windowRect;
  switch (PlaceSavedWindow(r, view_.Monitors(), view_.NonClientHeight())) {
    case WindowPlacement::kMoveAndSize: view_.MoveWindowTo(r); break;
    // The view takes a width and height here, not edges: left 100 and right 900 give 800.
    case WindowPlacement::kSizeOnly: view_.ResizeWindow(r.right - r.left, r.bottom - r.top); break;
    case WindowPlacement::kUnchanged: break;
  }
  // This follows the window's placement because the width is checked against the client area as it
  // is after the move. A negative width is skipped.
  if (layout.taskPanelWidth >= 0 &&
      AcceptTaskPanelWidth(layout.taskPanelWidth, view_.ClientWidth(), view_.ScrollBarWidth()))
    view_.SetTaskPanelWidth(layout.taskPanelWidth);
  if (IKwListViewColumns* columns = view_.PortListColumns(); columns && layout.columnWidths)
    ApplyColumnWidths(layout.columnWidths->c_str(), *columns);
}

void MainController::WriteLayout() {
  WindowLayout layout;
  // The rectangle is reset on failure so that a partly filled one is not saved.
  if (!view_.GetNormalRect(layout.windowRect)) layout.windowRect = IKwRect{};
  layout.taskPanelWidth = view_.TaskPanelWidth();
  if (IKwListViewColumns* columns = view_.PortListColumns()) {
    IKwWideString widths;
    GetColumnWidths(widths, *columns);
    // With no list columns this stays unset, and ReadLayout then applies no column widths.
    layout.columnWidths = std::u16string(widths.GetString());
  }
  WriteWindowLayout(SettingsFile(u"layout.inx").c_str(), layout);
}

}  // namespace qvn
