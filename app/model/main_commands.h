#pragma once
// The main window's command, control, timer and image identifiers.

#include <cstdint>

namespace qvn {

inline constexpr int32_t kCmdSessionInfo = 754;
inline constexpr int32_t kCmdCopyLocalAccessIp = 755;
inline constexpr int32_t kCmdTrayRestore = 765;      // the tray menu's "St&atus"
inline constexpr int32_t kCmdFocusToolBar = 768;     // F10
inline constexpr int32_t kCmdDropRecentList = 769;   // Alt+D, F4
inline constexpr int32_t kCmdStartup = 1100;         // posted once the window is up
inline constexpr int32_t kCmdAddressBook = 1500;
inline constexpr int32_t kCmdStart = 1501;
inline constexpr int32_t kCmdStop = 1502;
inline constexpr int32_t kCmdLoginAgent = 1510;
inline constexpr int32_t kCmdKnownHosts = 1511;
inline constexpr int32_t kCmdConnectionLog = 1512;
inline constexpr int32_t kCmdOptions = 1515;
inline constexpr int32_t kCmdVisitHomepage = 1530;
inline constexpr int32_t kCmdAbout = 57664;
inline constexpr int32_t kCmdExit = 57665;

// What the address book and the Options dialog give back.
inline constexpr int32_t kAddressBookSelect = 1;    // the chosen profile goes to the recent list
inline constexpr int32_t kAddressBookStart = 1501;  // ... and is started at once
inline constexpr int32_t kOptionsSaved = 1;

inline constexpr int32_t kRecentProfileBoxId = 750;
inline constexpr uint32_t kTrayMenuId = 135;  // "&Start", "Sto&p", "St&atus", "E&xit"
inline constexpr int32_t kTaskPanelId = 1000;
inline constexpr int32_t kTaskPanelInitialWidth = 220;

inline constexpr int32_t kAccessPointGroupId = 1051;
inline constexpr int32_t kAddressItemId = 1052;
inline constexpr int32_t kConnectionDetailsGroupId = 1060;

inline constexpr int32_t kRefreshTimerId = 101;
inline constexpr uint32_t kRefreshPeriodMs = 900;

// Images: the window icon, the tray icon while not connected and while
// connected, the access-point group icon while connected and while not.
inline constexpr int32_t kWindowIcon = 130;
inline constexpr int32_t kTrayIconIdle = 160;
inline constexpr int32_t kTrayIconConnected = 161;
inline constexpr int32_t kGroupIconConnected = 162;
inline constexpr int32_t kGroupIconIdle = 163;

// The port list's row images.
inline constexpr int32_t kPortImageListening = 0;
inline constexpr int32_t kPortImageFailed = 1;

// The session states.
inline constexpr int32_t kStateIdle = 0;
inline constexpr int32_t kStateConnecting = 1;
inline constexpr int32_t kStateConnected = 2;
inline constexpr int32_t kStateStopping = 3;

}  // namespace qvn
