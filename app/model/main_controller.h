#pragma once
// MainController: the main window's logic without the toolkit. It owns
// the running session, starts and stops it, turns its engine events into
// what the window shows (log lines, session state, task panel, port list,
// tray tooltip, prompts and boxes) and serves the Login Agent requests; it
// dispatches the window's commands and keeps the recent-profile list and
// the window layout. The window (IMainView) only shows and asks.
//
// User-interface thread only. Engine events come through the session event
// bridge, whose Drain the window runs whenever the bridge wakes it.
//
// Session states: 0 idle, 1 connecting, 2 connected, 3 stopping. Start
// moves 0 -> 1; the gateway being ready moves 1 -> 2 (or 3 when no mapping
// listens); the end of the session thread moves any state back to 0. Stop
// by the user changes no state: the session's end does.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/app_context.h"
#include "app/model/connection_log.h"
#include "app/model/main_commands.h"
#include "app/model/main_view.h"
#include "app/model/recent_profiles.h"
#include "app/model/session_event_bridge.h"
#include "app/model/session_texts.h"
#include "ssh/gateway/gateway_session.h"

namespace qvn {

class MainController : public SessionEventBridge::Sink {
 public:
  MainController(AppContext& app, IMainView& view, const IClock& clock, std::shared_ptr<SessionEventBridge> bridge);
  // Cancels what the session waits for and deletes it (its thread is
  // waited for, bounded).
  ~MainController() override;
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // The profile named on the command line; started by OnStartupCommand.
  void SetStartupProfile(const std::u16string& profile) { startupProfile_ = profile; }
  // Once the window's controls exist: the recent list, the list caption,
  // state 0 with its displays, the saved layout; then the start-up command
  // is posted.
  void Initialize();
  void OnStartupCommand();
  // The window is being destroyed: its layout is saved.
  void OnDestroy();

  // Runs a command by id; false for an id that is not the controller's.
  bool OnCommand(int32_t command);
  void OnAddressBook();
  void OnStart();
  void OnStop();
  void OnLoginAgent();
  void OnKnownHosts();
  void OnConnectionLog();
  void OnOptions();
  void OnVisitHomepage();
  void OnAbout();
  void OnExit();
  void OnSessionInfo();
  void OnCopyLocalAccessIp();

  // The profile box: an entry was picked; the box's list closed or the box
  // lost the focus without a pick; the user typed.
  void OnRecentSelected(int32_t index);
  void OnRecentEdited();
  void OnRecentTextChanged(const std::u16string& text);

  // The pop-up menus as they are to be shown now.
  std::vector<MenuItem> ToolsMenu() const;
  std::vector<MenuItem> PortListMenu() const;
  std::vector<MenuItem> TaskPanelMenu(int32_t itemId) const;

  // A tick of the status refresh timer.
  void OnRefreshTimer();

  bool OnSessionEvent(const SessionEvent& event) override;

  // Where "any address" shows the computer's addresses from.
  void SetLocalAddressSource(std::function<std::vector<std::u16string>()> source) {
    localAddresses_ = std::move(source);
  }
  // Called with every new session before its thread starts (tests shorten
  // its waits here).
  void SetSessionSetup(std::function<void(IKwGatewaySession&)> setup) { sessionSetup_ = std::move(setup); }

  int32_t state() const { return state_; }
  int32_t activeSessions() const { return activeSessions_; }
  bool autoHideLog() const { return autoHideLog_; }
  bool HasSession() const { return session_ != nullptr; }
  IKwGatewaySession* session() { return session_.get(); }
  const ConnectionLog& log() const { return log_; }
  const RecentProfiles& recent() const { return recent_; }
  const std::u16string& gatewayText() const { return gatewayText_; }
  uint32_t bindAddress() const { return bindAddress_; }

 private:
  bool Connected() const { return session_ && state_ == kStateConnected; }
  void Log(const std::u16string& line);
  void SetSessionState(int32_t state);
  void UpdateCommandStates();
  void RefreshAccessPointGroup();
  void RefreshConnectionDetailsGroup();
  void UpdateTrayTip();
  void UpdatePortListCaption();
  int32_t FillPortList(int32_t* failed);
  void ScheduleStatusRefresh();
  void PushRecentProfile(const std::u16string& text);
  void ReadRecentList();
  void WriteRecentList();
  void ReadLayout();
  void WriteLayout();
  std::u16string SettingsFile(const char16_t* name) const;
  std::vector<std::u16string> LocalAddresses() const;

  // Session control.
  bool PromptLoginUserId(const std::u16string& target, IKwByteString& user);
  void FailStart();
  void DeleteSession();
  void OnGatewayReady();
  void OnSessionEnded();
  void PromptEngineInput(const SessionEvent& event);
  void ShowEngineMessageBox(const SessionEvent& event);
  void HandleAgentRequest(const SessionEvent& event);

  AppContext& app_;
  IMainView& view_;
  const IClock& clock_;
  std::shared_ptr<SessionEventBridge> bridge_;

  std::unique_ptr<IKwGatewaySession> session_;
  uint64_t serial_ = 0;
  // The profile's bind address (127.0.0.1 until a profile gives one; 0 for
  // any address), and the address the listeners really bound.
  uint32_t bindAddress_ = 0x7F000001;
  uint32_t boundAddress_ = 0x7F000001;
  std::u16string gatewayText_;
  int32_t state_ = kStateIdle;
  int32_t activeSessions_ = 0;
  std::u16string startupProfile_;
  bool autoHideLog_ = true;
  uint32_t lastEventTick_ = 0;
  bool refreshTimerRunning_ = false;
  TrayTip trayTip_;

  ConnectionLog log_;
  RecentProfiles recent_;
  std::function<std::vector<std::u16string>()> localAddresses_;
  std::function<void(IKwGatewaySession&)> sessionSetup_;
};

}  // namespace qvn
