#pragma once
// IKwTrayIcon: the notification-area icon. A left click runs the menu's
// default command in the notify window (the main window); a double click
// does nothing more (GTK reports it as two presses, so the default command,
// which only brings the window back, runs twice); the right button shows the
// menu, whose commands also go to the notify window. Around it stand the
// operations the main window uses: hiding to the notification area (the
// window is iconized instead when there is no tray, so it can always be
// reached), bringing it back, and the balloon (a desktop notification).

#include <cstdint>
#include <memory>

#include <wx/icon.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

class wxTopLevelWindow;

namespace qvn {

class IKwTrayIcon : public wxTaskBarIcon {
 public:
  IKwTrayIcon();
  ~IKwTrayIcon() override;

  // Shows the icon with its tip; commands go to notifyWindow, the menu is
  // the menu resource (135 for the main window) and defaultCommand the one a
  // left click runs (765, Status). False when the icon cannot be shown, which
  // is the case without a tray: the window then iconizes instead of hiding.
  bool Create(wxWindow* notifyWindow, const wxIcon& icon, const wxString& tip, uint32_t menuId,
              int defaultCommand);
  bool SetIconAndTip(const wxIcon& icon, const wxString& tip);
  const wxString& tip() const { return tip_; }

  // A notification area exists on this display.
  static bool IsTrayAvailable();

  // Hides the window into the notification area; iconizes it when there is
  // no tray or the icon is not shown. Gives what it did.
  enum class TrayAction { kNone, kHidden, kIconized };
  TrayAction MinimizeToTray(wxTopLevelWindow* window);
  // Shows, restores and raises the window.
  void RestoreFromTray(wxTopLevelWindow* window);
  // The balloon: title, text, information (or error/warning) icon, time-out
  // in seconds. False when no notification service answered.
  bool ShowBalloon(const wxString& title, const wxString& text, int timeoutSeconds, int iconFlag = wxICON_INFORMATION);

  // The menu the right button opens (owned by the caller), its items'
  // states already set by the notify window.
  wxMenu* CreatePopupMenu() override;

 private:
  void OnLeftDown(wxTaskBarIconEvent& event);
  void OnMenu(wxCommandEvent& event);
  void PostToNotifyWindow(int command);

  wxWindow* notify_ = nullptr;
  uint32_t menuId_ = 0;
  int defaultCommand_ = 0;
  wxString tip_;
  std::unique_ptr<wxNotificationMessage> balloon_;
};

}  // namespace qvn
