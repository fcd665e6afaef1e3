// What the main window shows and asks for the controller.

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notifmsg.h>

#include "app/app_images.h"
#include "app/log_window.h"
#include "app/main_frame.h"
#include "app/model/app_context.h"
#include "app/task_panel_view.h"
#include "app/tool_strip.h"
#include "app/tray_icon.h"
#include "foundation/shell_open.h"
#include "platform/message_box.h"
#include "ui/msg_box.h"
#include "ui/show_message_box.h"
#include "ui/system_metrics.h"
#include "ui/user_input_dlg.h"
#include "ui/wx_text.h"

namespace qvn {

void MainFrame::SetCommandStates(const CommandStates& states) {
  strip_->SetStates(states);
  // A control grayed while it is this window's focus would take the
  // window's keys with it (Shift+F7 would reach nobody): the focus goes on
  // to a command that can take it, else to the port list.
  if (!lastFocus_ || lastFocus_->IsEnabled()) return;
  for (int32_t command : {kCmdStop, kCmdStart, kCmdAddressBook}) {
    wxButton* next = strip_->button(command);
    if (next && next->IsEnabled()) return next->SetFocus();
  }
  list_->SetFocus();
}

void MainFrame::ShowRecentProfiles(const RecentProfiles& list) { strip_->ShowRecent(list); }

void MainFrame::ShowTaskGroup(const TaskGroup& group) { panel_->ShowGroup(group); }

void MainFrame::ShowPortRows(const std::vector<PortRow>& rows) {
  list_->DeleteAllItems();
  for (const PortRow& row : rows) {
    const long at = list_->InsertItem(list_->GetItemCount(), ToWxString(row.portText.c_str()), row.image);
    list_->SetItem(at, 1, ToWxString(row.description.c_str()));
    list_->SetItemData(at, row.localPort);
  }
}

void MainFrame::SetPortListCaption(const std::u16string& caption) {
  listCaption_ = caption;
  RefreshRect(captionRect_, false);
}

void MainFrame::ShowLog(const std::u16string& text) {
  if (!log_) {
    log_ = new LogWindow(this, [this] {
      if (controller_) controller_->OnConnectionLog();
    });
  }
  PlaceLog();
  log_->ShowText(text);
}

void MainFrame::AppendLog(const std::u16string& piece) {
  if (log_) log_->Append(piece);
}

void MainFrame::ClearLog() {
  if (log_) log_->Clear();
}

void MainFrame::CloseLog() {
  if (!log_) return;
  log_->Destroy();
  log_ = nullptr;
  logHiddenWithWindow_ = false;
}

bool MainFrame::IsLogVisible() const { return log_ && (log_->IsShown() || logHiddenWithWindow_); }

void MainFrame::HideToTray() {
  if (!tray_ || !tray_->IsIconInstalled()) {
    // No notification area: the window must stay reachable.
    iconizedForLackOfTray_ = true;
    Iconize(true);
    return;
  }
  iconizedForLackOfTray_ = false;
  if (log_ && log_->IsShown()) {
    log_->Hide();
    logHiddenWithWindow_ = true;
  }
  Hide();
}

void MainFrame::ShowBalloon(const std::u16string& title, const std::u16string& text) {
  // Without a notification service the balloon is simply not shown.
  wxNotificationMessage balloon(ToWxString(title.c_str()), ToWxString(text.c_str()), this, wxICON_INFORMATION);
  balloon.Show(10);
}

void MainFrame::SetTrayTip(const std::u16string& tip, int32_t icon) {
  if (tray_) tray_->SetIcon(AppIcon(icon), ToWxString(tip.c_str()));
}

void MainFrame::RaiseWindow() {
  if (!IsShown() || IsIconized()) return;
  Raise();
  if (log_ && log_->IsShown()) log_->Raise();  // the log floats over the window
}

void MainFrame::PostCommand(int32_t command) {
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, command));
}

int32_t MainFrame::RunInputDialog(const InputRequest& request, IKwWideString& answer) {
  ModalScope modal(*this);
  IKwUserInputDlg dialog;
  const int result = dialog.DoModal(request.prompt.c_str(), request.caption.c_str(), request.masked ? 1 : 0,
                                    request.initial.c_str(), this);
  if (result == 1) answer = std::move(dialog.answer);
  return result == 1 ? 1 : 2;
}

int32_t MainFrame::RunMessageBox(const std::u16string& text, const std::u16string& caption, uint32_t style) {
  ModalScope modal(*this);
  IKwMsgBox box;
  return box.DoModal(text.c_str(), caption.c_str(), style, this);
}

int32_t MainFrame::RunPlatformBox(const std::u16string& text, const std::u16string& caption, uint32_t style) {
  ModalScope modal(*this);
  return MessageBoxW(this, text.c_str(), caption.c_str(), style);
}

void MainFrame::ShowMessage(const std::u16string& text, uint32_t style) {
  ModalScope modal(*this);
  ShowMessageBox(this, text.c_str(), style);
}

bool MainFrame::CopyToClipboard(const std::u16string& text) {
  if (!wxTheClipboard->Open()) return false;
  wxTheClipboard->SetData(new wxTextDataObject(ToWxString(text.c_str())));
  // Kept by the desktop's clipboard after the program ends, where it can.
  wxTheClipboard->Flush();
  wxTheClipboard->Close();
  return true;
}

void MainFrame::OpenUrl(const std::u16string& url) { ShellOpen(url.c_str()); }

void MainFrame::StartRefreshTimer() { refreshTimer_.Start(int(kRefreshPeriodMs)); }

void MainFrame::StopRefreshTimer() { refreshTimer_.Stop(); }

bool MainFrame::HasDialog(MainDialog dialog) const {
  switch (dialog) {
    case MainDialog::kAddressBook: return bool(dialogs_.addressBook);
    case MainDialog::kLoginAgent: return bool(dialogs_.loginAgent);
    case MainDialog::kKnownHosts: return bool(dialogs_.knownHosts);
    case MainDialog::kOptions: return bool(dialogs_.options);
    case MainDialog::kAbout: return bool(dialogs_.about);
  }
  return false;
}

int32_t MainFrame::RunAddressBook(IKwWideString& profile) {
  ModalScope modal(*this);
  return dialogs_.addressBook(this, app_, profile);
}

void MainFrame::RunLoginAgent() {
  ModalScope modal(*this);
  dialogs_.loginAgent(this, app_);
}

void MainFrame::RunKnownHosts(const char16_t* sshFolder, bool ssh2Only) {
  ModalScope modal(*this);
  dialogs_.knownHosts(this, sshFolder, ssh2Only);
}

int32_t MainFrame::RunOptions(IKwWideString& homeText) {
  ModalScope modal(*this);
  return dialogs_.options(this, app_, homeText);
}

void MainFrame::RunAbout() {
  ModalScope modal(*this);
  dialogs_.about(this);
}

std::vector<IKwRect> MainFrame::Monitors() const {
  std::vector<IKwRect> monitors;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect r = wxDisplay(i).GetGeometry();
    monitors.push_back(IKwRect{r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return monitors;
}

int32_t MainFrame::NonClientHeight() const { return GetSize().y - GetClientSize().y; }

bool MainFrame::GetNormalRect(IKwRect& rect) const {
  if (!haveNormalRect_) return false;
  rect = IKwRect{normalRect_.x, normalRect_.y, normalRect_.GetRight() + 1, normalRect_.GetBottom() + 1};
  return true;
}

int32_t MainFrame::ClientWidth() const { return GetClientSize().x; }

int32_t MainFrame::ScrollBarWidth() const { return GetSystemMetrics(SM_CXVSCROLL); }

void MainFrame::MoveWindowTo(const IKwRect& rect) {
  SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void MainFrame::ResizeWindow(int32_t width, int32_t height) { SetSize(width, height); }

int32_t MainFrame::TaskPanelWidth() const { return panel_->GetSize().x; }

void MainFrame::SetTaskPanelWidth(int32_t width) {
  panel_->SetSize(width, -1);
  RecalcLayout();
}

}  // namespace qvn
