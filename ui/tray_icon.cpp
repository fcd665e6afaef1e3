#include "ui/tray_icon.h"

#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include "ui/menu_builder.h"

namespace qvn {

IKwTrayIcon::IKwTrayIcon() {
  Bind(wxEVT_TASKBAR_LEFT_DOWN, &IKwTrayIcon::OnLeftDown, this);
  // Consumed: the presses already ran the default command.
  Bind(wxEVT_TASKBAR_LEFT_DCLICK, [](wxTaskBarIconEvent&) {});
  Bind(wxEVT_MENU, &IKwTrayIcon::OnMenu, this);
}

IKwTrayIcon::~IKwTrayIcon() {
  if (IsIconInstalled()) RemoveIcon();
}

bool IKwTrayIcon::IsTrayAvailable() { return wxTaskBarIcon::IsAvailable(); }

bool IKwTrayIcon::Create(wxWindow* notifyWindow, const wxIcon& icon, const wxString& tip, uint32_t menuId,
                         int defaultCommand) {
  notify_ = notifyWindow;
  menuId_ = menuId;
  defaultCommand_ = defaultCommand;
  if (!IsTrayAvailable()) {
    tip_ = tip;
    return false;
  }
  return SetIconAndTip(icon, tip);
}

bool IKwTrayIcon::SetIconAndTip(const wxIcon& icon, const wxString& tip) {
  tip_ = tip;
  if (!IsTrayAvailable() || !icon.IsOk()) return false;
  return SetIcon(wxBitmapBundle(icon), tip);
}

IKwTrayIcon::TrayAction IKwTrayIcon::MinimizeToTray(wxTopLevelWindow* window) {
  if (!window) return TrayAction::kNone;
  if (IsTrayAvailable() && IsIconInstalled()) {
    window->Hide();
    return TrayAction::kHidden;
  }
  window->Iconize(true);
  return TrayAction::kIconized;
}

void IKwTrayIcon::RestoreFromTray(wxTopLevelWindow* window) {
  if (!window) return;
  window->Show();
  if (window->IsIconized()) window->Iconize(false);
  window->Raise();
}

bool IKwTrayIcon::ShowBalloon(const wxString& title, const wxString& text, int timeoutSeconds, int iconFlag) {
  balloon_ = std::make_unique<wxNotificationMessage>(title, text, notify_, iconFlag);
  return balloon_->Show(timeoutSeconds);
}

wxMenu* IKwTrayIcon::CreatePopupMenu() {
  wxMenu* menu = BuildMenu(menuId_);
  // The notify window sets the items' states as it does for its own menus
  // (a session running grays Start, for example).
  if (menu && notify_) {
    wxMenuEvent opening(wxEVT_MENU_OPEN, 0, menu);
    opening.SetEventObject(menu);
    notify_->ProcessWindowEvent(opening);
  }
  return menu;
}

void IKwTrayIcon::OnLeftDown(wxTaskBarIconEvent&) {
  // GTK reports no release of the left button; not skipped, so no double
  // click is made of it either.
  PostToNotifyWindow(defaultCommand_);
}

void IKwTrayIcon::OnMenu(wxCommandEvent& event) { PostToNotifyWindow(event.GetId()); }

void IKwTrayIcon::PostToNotifyWindow(int command) {
  if (!notify_ || command == 0) return;
  auto* post = new wxCommandEvent(wxEVT_MENU, command);
  post->SetEventObject(notify_);
  wxQueueEvent(notify_->GetEventHandler(), post);
}

}  // namespace qvn
