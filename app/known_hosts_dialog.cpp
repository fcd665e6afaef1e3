/*
 * Shows the known host keys held by a KnownHostsEditor and lets the user delete some of them. The
 * dialog is built empty; Load must succeed before DoModal, since it fills the list and gives the
 * dialog its size and place. List rows and editor rows share the same indices, so a selection can
 * be handed straight to the editor, and the list is rebuilt after each deletion. Deletions stay in
 * the editor until OnSave has it write them.
 */
#include "app/known_hosts_dialog.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>

#include "app/list_dialog_layout.h"
#include "app/dialog_ends.h"
#include "app/dialog_placement.h"
#include "app/model/text_convert.h"
#include "app/model/main_commands.h"
#include "foundation/wait_cursor.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {
namespace {

constexpr int kSaveId = 1;
constexpr int kCancelId = 2;
constexpr int kButtonIds[] = {kSaveId, kCancelId};
constexpr const char16_t* kColumns[] = {u"Address", u"Port", u"Type", u"Fingerprint"};

std::u16string Cell(const KnownHostRow& row, int column) {
  switch (column) {
    case 0: return FromAnsi(row.host.c_str());
    case 1: return FromAnsi(row.PortText().c_str());
    case 2: return FromAnsi(row.type.c_str());
    // Column 3, and whatever else is passed, gives the fingerprint.
    default: return FromAnsi(row.fingerprint.c_str());
  }
}

}  // namespace

CSSHKnownHostsDlg::CSSHKnownHostsDlg(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, ToWxString(u"SSH Known Hosts"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetIcons(LoadIconBundle(kWindowIcon));
  list_ = new wxListCtrl(this, kKnownHostsListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
  for (int c = 0; c < 4; ++c) list_->AppendColumn(ToWxString(kColumns[c]), wxLIST_FORMAT_LEFT);
  save_ = new wxButton(this, kSaveId, ToWxString(u"Save"));
  cancel_ = new wxButton(this, kCancelId, ToWxString(StringResource(kCancelId).c_str()));
  save_->SetDefault();
  grip_ = CreateSizeGrip(this);
  RecalcLayout();
  // Made after the first layout so that it can copy Save's size from the laid-out row.
  // RecalcLayout skips the button while the pointer is still null.
  delete_ = new wxButton(this, kDeleteKnownHostsId, ToWxString(u"Delete"), wxDefaultPosition, save_->GetSize());
  delete_->Disable();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, kSaveId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancelId); }, kCancelId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); }, kDeleteKnownHostsId);
  EndLikeCancelOnEscapeAndClose(*this, [this] { EndModal(kCancelId); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    RecalcLayout();
    event.Skip();
  });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateDeleteButton(); });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateDeleteButton(); });
  list_->Bind(wxEVT_LIST_KEY_DOWN, &CSSHKnownHostsDlg::OnKeyDown, this);
}

bool CSSHKnownHostsDlg::Load(const char16_t* sshFolder, bool ssh2Only) {
  bool loaded;
  {
    // The inner block ends the wait cursor's life before a message box can open.
    IKwWaitCursor wait;
    loaded = editor_.Load(sshFolder, ssh2Only);
  }
  if (!loaded) {
    // Owned by the parent, because this dialog is not on screen yet.
    MessageBoxW(GetParent(), editor_.LoadFailedText().c_str(), kProductTitle, MB_ICONERROR);
    return false;
  }
  // A negative focus selects nothing, so the dialog opens with Delete disabled.
  FillList(-1);

  // Each column as wide as its header or its widest text.
  int width = 0;
  for (int c = 0; c < 4; ++c) width += FitColumnToTexts(*list_, c);
  SizeListDialog(*this, width);
  PlaceDialogOverOwner(this);
  list_->SetFocus();
  RecalcLayout();
  return true;
}

int CSSHKnownHostsDlg::DoModal() { return ShowModal(); }

// Rebuilds the list from the editor's rows in their own order, which keeps list indices usable as
// editor indices. A focus of 0 or more selects that row, or the last one if the list has become
// shorter: with focus 3 and three rows left, min(3, 2) selects row 2.
void CSSHKnownHostsDlg::FillList(long focus) {
  list_->DeleteAllItems();
  const std::vector<KnownHostRow>& rows = editor_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    long item = list_->InsertItem(static_cast<long>(i), ToWxString(Cell(rows[i], 0).c_str()));
    for (int c = 1; c < 4; ++c) list_->SetItem(item, c, ToWxString(Cell(rows[i], c).c_str()));
  }
  if (focus >= 0 && !rows.empty()) {
    focus = std::min<long>(focus, static_cast<long>(rows.size()) - 1);
    list_->SetItemState(focus, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(focus);
  }
  // Called directly, so the button is right even if the rebuild sends no selection event.
  UpdateDeleteButton();
}

void CSSHKnownHostsDlg::RecalcLayout() {
  if (!list_ || !save_) return;
  const wxSize client = GetClientSize();
  const int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, true);
  if (delete_) {
    // At the left end of the row, as far from the left edge as Cancel is
    // from the right one.
    const wxRect cancel = cancel_->GetRect();
    // GetRight is the last pixel inside the rectangle, hence the extra 1. In a client area 400
    // wide, a Cancel button at 315 and 75 wide has its right at 389, so Delete starts at 400 - 389
    // - 1 = 10.
    delete_->SetSize(client.x - cancel.GetRight() - 1, cancel.y, save_->GetSize().x, save_->GetSize().y);
  }
  // The list takes what the button row leaves; the lower bound of 0 keeps a very low window from
  // giving a negative height.
  list_->SetSize(0, 0, client.x, std::max(0, client.y - rowHeight));
  list_->Refresh();
  PlaceSizeGrip(this, grip_);
}

void CSSHKnownHostsDlg::UpdateDeleteButton() {
  if (delete_) delete_->Enable(list_->GetSelectedItemCount() > 0);
}

// Reached from the button and from the Delete key, so the selection may be empty here. An empty
// question ends the command, and selected.front() below relies on that happening when no row is
// selected.
void CSSHKnownHostsDlg::DeleteSelected() {
  std::vector<size_t> selected = SelectedListRows(*list_);
  std::u16string question = editor_.DeleteQuestion(selected);
  if (question.empty()) return;
  if (MessageBoxW(list_, question.c_str(), kProductTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  editor_.Delete(selected);
  // Selects the row that moved up into the place of the first deleted one, so that several
  // deletions can follow each other from the keyboard.
  FillList(static_cast<long>(selected.front()));
  list_->SetFocus();
}

void CSSHKnownHostsDlg::OnKeyDown(wxListEvent& event) {
  if (event.GetKeyCode() == WXK_DELETE) {
    // Deferred until the list has finished with the key event, because DeleteSelected opens a
    // modal box and rebuilds that same list.
    CallAfter([this] { DeleteSelected(); });
    return;
  }
  event.Skip();
}

// Saves until it succeeds or the user gives up. Retry goes round the loop again with the editor's
// rows as they are; any other answer ends the dialog with the Cancel result, so the caller never
// sees 1 without a successful save.
void CSSHKnownHostsDlg::OnSave() {
  for (;;) {
    bool saved;
    {
      IKwWaitCursor wait;
      saved = editor_.Save();
    }
    if (saved) {
      EndModal(kSaveId);
      return;
    }
    if (MessageBoxW(this, kKnownHostsSaveFailedText, kProductTitle, MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) {
      EndModal(kCancelId);
      return;
    }
  }
}

void RunKnownHostsDialog(wxWindow* owner, const char16_t* sshFolder, bool ssh2Only) {
  CSSHKnownHostsDlg dialog(owner);
  if (dialog.Load(sshFolder, ssh2Only)) dialog.DoModal();
}

}  // namespace qvn
