// What the main window shows and asks for the controller.

#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/listctrl.h>

#include "app/main_frame.h"
#include "app/model/app_context.h"
#include "app/model/main_commands.h"
#include "foundation/shell_open.h"
#include "platform/message_box.h"
#include "ui/msg_box.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/static_toolbar.h"
#include "ui/system_metrics.h"
#include "ui/task_panel.h"
#include "ui/tray_icon.h"
#include "ui/user_input_dlg.h"
#include "ui/wx_text.h"

namespace qvn {

// Called with the full set of states each time. The focus check comes last because it tests
// whether the box is enabled, so it has to see the state set here.
void MainFrame::SetCommandStates(const CommandStates& states) {
  profileBox_->Enable(states.profileBox);
  toolBar_->EnableTool(kCmdAddressBook, states.addressBook);
  toolBar_->EnableTool(kCmdStart, states.start);
  toolBar_->EnableTool(kCmdStop, states.stop);
  toolBar_->Refresh();
  MoveFocusOffGrayedBox();
}

// A box grayed while it holds the window's focus would take the window's
// keys with it, and the accelerators (Shift+F7) would reach nobody: the
// focus goes to the list, now or when the window is active again.
void MainFrame::MoveFocusOffGrayedBox() {
  // lastFocus_ is kept by the wxEVT_CHILD_FOCUS handler, so the box counts as the holder of the
  // focus even while another window is active.
  if (profileBox_->IsEnabled() || lastFocus_ != profileBox_) return;
  wxWindow* focus = FindFocus();
  // No focus window at all also moves the focus to the list. A focus that already sits on some
  // other control is left where it is.
  if (!focus || focus == profileBox_) portList()->SetFocus();
}

// showingRecent_ is set for the whole update: while it is true the box's wxEVT_TEXT handler passes
// nothing to the controller, so filling the box is not taken for typing. Any early return added
// here would have to clear it again.
void MainFrame::ShowRecentProfiles(const RecentProfiles& list) {
  showingRecent_ = true;
  wxArrayString items;
  for (const std::u16string& e : list.entries) items.Add(ToWxString(e.c_str()));
  // The list is replaced only when its strings differ, so an update that changes just the text or
  // tooltip leaves the entries alone.
  if (profileBox_->GetStrings() != items) profileBox_->Set(items);
  // An entry is selected only if the index is in range and the edit text equals it. With entries
  // "a" and "b" and index 1, the text "b" selects the second entry, while "bx" is only shown as
  // text.
  if (list.selected >= 0 && size_t(list.selected) < list.entries.size() &&
      list.editText == list.entries[size_t(list.selected)])
    profileBox_->SetSelection(list.selected);
  // ChangeValue, unlike SetValue, sends no text event. It follows Set and SetSelection, so the
  // controller's text is what the box ends up showing.
  profileBox_->ChangeValue(ToWxString(list.editText.c_str()));
  profileBox_->SetToolTip(ToWxString(list.tooltip.c_str()));
  showingRecent_ = false;
}

// The group's items rebuilt; a caption sits tight on the value under it,
// and the last item of a group leaves room below it.
void MainFrame::ShowTaskGroup(const TaskGroup& group) {
  // The group is found by its id and created on first use; later calls refill the same group, so
  // it is not added twice.
  IKwTaskPanel::Group* shown = taskPanel_->FindGroup(group.id);
  if (!shown) shown = taskPanel_->AddGroup(group.id, wxString());
  shown->caption = ToWxString(group.caption.c_str());
  shown->RemoveAllItems();
  shown->special = group.special;
  shown->expandable = group.expandable;
  shown->iconId = group.icon;
  // The caption waiting for its value, carried from one pass of the loop to the next. The item
  // must therefore stay valid while the following one is added.
  IKwTaskPanel::Item* caption = nullptr;
  for (const TaskItem& item : group.items) {
    IKwTaskPanel::Item* added = shown->AddItem(item.id, ToWxString(item.caption.c_str()));
    added->bold = item.bold;
    switch (item.spacing) {
      case TaskItemSpacing::kPairCaption:
        caption = added;
        // First call without a value, as that item does not exist yet; the kPairValue case calls
        // again with both.
        SetTaskItemPairMargins(nullptr, taskPanel_, caption);
        break;
      case TaskItemSpacing::kPairValue:
        SetTaskItemPairMargins(added, taskPanel_, caption);
        // Forgotten once paired, so a later value cannot attach to this caption.
        caption = nullptr;
        break;
      case TaskItemSpacing::kGroupEnd:
        // Three times the panel's usual bottom margin: a margin of 4 would give 12.
        added->margins.bottom = 3 * taskPanel_->GetPaintManager().itemMargins.bottom;
        break;
      case TaskItemSpacing::kNormal:
        break;
    }
  }
  taskPanel_->Reposition();
}

void MainFrame::ShowPortRows(const std::vector<PortRow>& rows) {
  wxListCtrl* list = portList();
  list->DeleteAllItems();
  for (const PortRow& row : rows) {
    const long at = list->InsertItem(list->GetItemCount(), ToWxString(row.portText.c_str()), row.image);
    list->SetItem(at, 1, ToWxString(row.description.c_str()));
    // The local port is stored as the item's data, so a row can be traced to its port without
    // parsing the text shown.
    list->SetItemData(at, row.localPort);
  }
}

void MainFrame::SetPortListCaption(const std::u16string& caption) { portList_.SetCaption(caption.c_str()); }

void MainFrame::AppendLog(const std::u16string& line) { logPanel_.AppendLine(line.c_str()); }

void MainFrame::ClearLog() { logPanel_.Clear(); }

void MainFrame::ShowLog() {
  logPanel_.Show(this);
  logPanel_.SetFocus();
}

void MainFrame::CloseLog() { logPanel_.Close(); }

// Open: its window exists, shown or hidden with the main window.
bool MainFrame::IsLogVisible() const { return logPanel_.window() != nullptr; }

void MainFrame::HideToTray() {
  // Without a notification area the window is iconized, so it stays
  // reachable.
  iconizedForLackOfTray_ = tray_->MinimizeToTray(this) == IKwTrayIcon::TrayAction::kIconized;
}

void MainFrame::ShowBalloon(const std::u16string& title, const std::u16string& text) {
  // Without a notification service the balloon is simply not shown.
  tray_->ShowBalloon(ToWxString(title.c_str()), ToWxString(text.c_str()), 10);
}

void MainFrame::SetTrayTip(const std::u16string& tip, int32_t icon) {
  tray_->SetIconAndTip(LoadIconResource(uint32_t(icon)), ToWxString(tip.c_str()));
}

void MainFrame::RaiseWindow() {
  // A hidden or iconized window is left as it is; bringing it back is the job of RestoreFromTray.
  if (!IsShown() || IsIconized()) return;
  Raise();
  // The log floats over the window.
  if (wxFrame* log = logPanel_.window(); log && log->IsShown()) log->Raise();
}

// Queued, so the command runs later from the event loop through the wxEVT_MENU handler and
// RunCommand, not inside the caller. The queue takes ownership of the event.
void MainFrame::PostCommand(int32_t command) {
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, command));
}

int32_t MainFrame::RunInputDialog(const InputRequest& request, IKwWideString& answer) {
  // Counts this dialog in dialogDepth_ until the function returns. FinishClose does not destroy
  // the window while the count is above zero, so the dialog's parent outlives its loop. The other
  // Run functions and ShowMessage do the same.
  ModalScope modal(*this);
  IKwUserInputDlg dialog;
  const int result = dialog.DoModal(request.prompt.c_str(), request.caption.c_str(), request.masked ? 1 : 0,
                                    request.initial.c_str(), this);
  // The answer is written only on result 1; otherwise the caller's string stays untouched. Every
  // other result is returned as 2.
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
  // The clipboard takes ownership of the data object, so it is not deleted here.
  wxTheClipboard->SetData(new wxTextDataObject(ToWxString(text.c_str())));
  // Kept by the desktop's clipboard after the program ends, where it can.
  wxTheClipboard->Flush();
  wxTheClipboard->Close();
  return true;
}

void MainFrame::OpenUrl(const std::u16string& url) { ShellOpen(url.c_str()); }

// The timer repeats until stopped, and each tick reaches the controller's OnRefreshTimer while the
// controller exists.
void MainFrame::StartRefreshTimer() { refreshTimer_.Start(int(kRefreshPeriodMs)); }

void MainFrame::StopRefreshTimer() { refreshTimer_.Stop(); }

// Tells whether a launcher was supplied. The Run functions below call theirs without testing it,
// so this has to be asked first.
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
    // The right and bottom edges are exclusive: a display at x 1920 that is 1920 wide gives left
    // 1920 and right 3840.
    monitors.push_back(IKwRect{r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return monitors;
}

// Height of the title bar and borders: the difference between the outer and the client height.
int32_t MainFrame::NonClientHeight() const { return GetSize().y - GetClientSize().y; }

bool MainFrame::GetNormalRect(IKwRect& rect) const {
  if (!haveNormalRect_) return false;
  // GetRight and GetBottom name the last pixel inside, hence the added 1: x 100 and width 400 give
  // GetRight 499 and an exclusive edge of 500. Before any normal placement was recorded, the
  // function returns false and leaves rect alone.
  rect = IKwRect{normalRect_.x, normalRect_.y, normalRect_.GetRight() + 1, normalRect_.GetBottom() + 1};
  return true;
}

int32_t MainFrame::ClientWidth() const { return GetClientSize().x; }

int32_t MainFrame::ScrollBarWidth() const { return GetSystemMetrics(SM_CXVSCROLL); }

// Takes exclusive edges as GetNormalRect gives them, so 100 to 500 restores a width of 400.
void MainFrame::MoveWindowTo(const IKwRect& rect) {
  SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Sets the outer size, frame included, and keeps the position.
void MainFrame::ResizeWindow(int32_t width, int32_t height) { SetSize(width, height); }

int32_t MainFrame::TaskPanelWidth() const { return taskPanel_->GetSize().x; }

void MainFrame::SetTaskPanelWidth(int32_t width) {
  // The -1 keeps the present height. RecalcLayout then reads the width back from the panel and
  // gives the port list the rest: a client width of 500 and a panel of 180 leave 320.
  taskPanel_->SetSize(width, -1);
  RecalcLayout();
}

}  // namespace qvn
