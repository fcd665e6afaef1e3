/*
 * Lets the user look through and change what the Login Agent holds, working through a
 * LoginAgentSession. Each command changes the session first and then refreshes the window from it,
 * so the list and the tool bar only mirror the session's state. List rows keep the order of the
 * session's rows, which lets selected indices go straight to RemoveRows. Finish is the one way
 * out: it commits or rolls back the session before it ends the modal loop.
 */
#include "app/login_agent_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>

#include "app/model/agent_key_files.h"
#include "app/model/app_context.h"
#include "app/model/options_file.h"
#include "app/list_dialog_layout.h"
#include "app/dialog_ends.h"
#include "app/dialog_placement.h"
#include "app/model/text_convert.h"
#include "app/model/main_commands.h"
#include "foundation/wide_string.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/file_dialogs.h"
#include "ui/msg_box.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/static_toolbar.h"
#include "ui/system_metrics.h"
#include "ui/user_input_dlg.h"
#include "ui/wx_text.h"

namespace qvn {
namespace {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kButtonIds[] = {kOkId, kCancelId};
constexpr int kUntitledColumnWidth = 80;

// What reading key files asks of the user, in the dialog's windows.
class DialogKeyFileUi : public AgentKeyFileUi {
 public:
  explicit DialogKeyFileUi(wxWindow* owner) : owner_(owner) {}

  void ShowKeyFileError(uint32_t stringId, const char16_t* detail) override {
    ShowResourceMessage(stringId, detail, owner_);
  }
  // Any result other than 1 counts as a refusal and leaves the output untouched. An accepted
  // answer is converted from wide text to bytes in the ANSI code page.
  bool AskPassphrase(IKwByteString& out, const char* text, const char* caption) override {
    IKwUserInputDlg prompt;
    if (prompt.DoModal(FromAnsi(text).c_str(), FromAnsi(caption).c_str(), 1, u"", owner_) != 1) return false;
    out.AssignWide(prompt.answer.GetString(), prompt.answer.length, CP_ACP);
    return true;
  }
  int32_t ShowKeyLoadMessage(const char* text, const char* caption, uint32_t style) override {
    IKwMsgBox box;
    return box.DoModal(FromAnsi(text).c_str(), FromAnsi(caption).c_str(), style, owner_);
  }

 private:
  wxWindow* owner_;
};

// The full path of the options file in the application folder, which Finish passes on to the
// session's Commit.
std::u16string OptionsPath(const AppContext& app) {
  IKwWideString folder;
  app.settings.GetFolderPath(folder, kAppFolderKind);
  return std::u16string(folder.GetString()) + u"/" + kOptionsFileName;
}

}  // namespace

std::vector<std::u16string> ChooseKeyFilesWithDialog(wxWindow* owner, const std::u16string& folder) {
  CFileDialogEx dialog(owner);
  dialog.title = u"Add private key(s)...";
  dialog.initialFolder = folder;
  dialog.allowMultiSelect = true;
  // A cancelled dialog gives an empty list, which AddKeys takes as nothing to do.
  if (dialog.DoModal() != 1) return {};
  return dialog.paths;
}

// Builds the whole window and fills it, so only DoModal is left to call. The session starts from
// the application's own key store and the present state of the switch.
CLoginAgentDlg::CLoginAgentDlg(wxWindow* owner, AppContext& app)
    : wxDialog(owner, wxID_ANY, ToWxString(StringResource(kLoginAgentSwitchId).c_str()), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      app_(app),
      session_(app.agent.Keys(), app.LoginAgentEnabled()) {
  chooseKeyFiles = ChooseKeyFilesWithDialog;
  SetIcons(LoadIconBundle(kWindowIcon));

  toolBar_ = new IKwStaticToolBar(this, wxID_ANY, wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_TEXT);
  toolBar_->SetName(wxT("Menu"));
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  toolBar_->AddTool(kLoginAgentSwitchId, ToWxString(u"Enable/Disable Login Agent"),
                    LoadBitmapResource(kLoginAgentSwitchId), wxEmptyString, wxITEM_CHECK);
  toolBar_->AddSeparator();
  for (int id : {kAddAgentKeysId, kRemoveSelectedEntriesId, kRemoveAllEntriesId})
    toolBar_->AddTool(id, ToWxString(StringResource(id).c_str()), LoadBitmapResource(uint32_t(id)), wxEmptyString,
                      wxITEM_NORMAL);
  toolBar_->Realize();

  list_ = new wxListCtrl(this, kLoginAgentListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
  for (const char16_t* title : {u"Type", u"Fingerprint", u"", u""})
    list_->AppendColumn(ToWxString(title), wxLIST_FORMAT_LEFT);
  // The two buttons are not kept in members: the dialog owns them as child windows, and later code
  // finds them by their ids.
  new wxButton(this, kOkId, ToWxString(StringResource(kOkId).c_str()));
  new wxButton(this, kCancelId, ToWxString(StringResource(kCancelId).c_str()));
  FindWindow(kOkId)->SetFocus();
  static_cast<wxButton*>(FindWindow(kOkId))->SetDefault();
  grip_ = CreateSizeGrip(this);

  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { ToggleSwitch(); }, kLoginAgentSwitchId);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { AddKeys(); }, kAddAgentKeysId);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { RemoveSelected(); }, kRemoveSelectedEntriesId);
  Bind(wxEVT_TOOL, [this](wxCommandEvent&) { RemoveAll(); }, kRemoveAllEntriesId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(kOkId); }, kOkId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(kCancelId); }, kCancelId);
  // Escape and the close box must go through Finish too, or the session would be left neither
  // committed nor rolled back.
  EndLikeCancelOnEscapeAndClose(*this, [this] { Finish(kCancelId); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    RecalcLayout();
    event.Skip();
  });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateCommands(); });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateCommands(); });

  // Must come before the widths are added up, because it is what sets them.
  FillList();
  // SizeListDialog adds two scroll bar widths to what it gets, so the tool bar's need is passed
  // with those taken off. A bar 450 wide with scroll bars of 17 passes 424, and the dialog becomes
  // 458 wide.
  int width = 0;
  for (int c = 0; c < 4; ++c) width += list_->GetColumnWidth(c);
  // Wide enough for the list's columns, and for every command of the tool
  // bar: what does not fit would hide behind its overflow arrow.
  SizeListDialog(*this, std::max(width, toolBar_->GetBestSize().x + 8 - 2 * GetSystemMetrics(SM_CXVSCROLL)));
  PlaceDialogOverOwner(this);
  list_->SetFocus();
  RecalcLayout();
  UpdateCommands();
}

CLoginAgentDlg::~CLoginAgentDlg() = default;

int CLoginAgentDlg::DoModal() { return ShowModal(); }

void CLoginAgentDlg::Finish(int result) {
  // Ending is only valid while the modal loop runs; outside it the session is left alone as well.
  if (!IsModal()) return;
  if (result == kOkId) {
    const std::u16string path = OptionsPath(app_);
    // The option flags and the path go along so that the session can carry the switch over into
    // the options.
    session_.Commit(app_.options.optionFlags, path.c_str());
  } else {
    session_.Rollback();
  }
  EndModal(result);
}

// Rebuilds the list from the session, which also drops the selection. It is called after each
// change of the entries, since indices from before a removal no longer match.
void CLoginAgentDlg::FillList() {
  list_->DeleteAllItems();
  const std::vector<LoginAgentSession::Row>& rows = session_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const LoginAgentSession::Row& row = rows[i];
    long item = list_->InsertItem(static_cast<long>(i), ToWxString(FromAnsi(row.kind.c_str()).c_str()));
    list_->SetItem(item, 1, ToWxString(row.fingerprint.c_str()));
    list_->SetItem(item, 2, ToWxString(row.text1.c_str()));
    list_->SetItem(item, 3, ToWxString(row.text2.c_str()));
  }
  // The titled columns fit their texts and header; the others are 80 wide.
  for (int c = 0; c < 2; ++c) FitColumnToTexts(*list_, c);
  list_->SetColumnWidth(2, kUntitledColumnWidth);
  list_->SetColumnWidth(3, kUntitledColumnWidth);
  // The remove commands depend on the row and selection counts, which have just changed.
  UpdateCommands();
}

// The button row is laid out at the bottom and the tool bar at the top, and the list gets what is
// left. With a client height of 300, a row of 40 and a bar of 30, the list starts at 30 and is 230
// high.
void CLoginAgentDlg::RecalcLayout() {
  if (!list_ || !toolBar_) return;
  const wxSize client = GetClientSize();
  const int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, true);
  const int barHeight = SizeToolBarToWidth(client.x, toolBar_);
  list_->SetSize(0, barHeight, client.x, std::max(0, client.y - rowHeight - barHeight));
  PlaceSizeGrip(this, grip_);
}

void CLoginAgentDlg::UpdateCommands() {
  if (!toolBar_ || !list_) return;
  // Sets the check mark from the session instead of trusting the state the click left on the tool,
  // so the two cannot drift apart.
  toolBar_->ToggleTool(kLoginAgentSwitchId, session_.Enabled());
  toolBar_->EnableTool(kRemoveSelectedEntriesId, list_->GetSelectedItemCount() > 0);
  toolBar_->EnableTool(kRemoveAllEntriesId, list_->GetItemCount() > 0);
  toolBar_->Refresh();
}

// Changes only the session's switch; Finish decides whether that lasts.
void CLoginAgentDlg::ToggleSwitch() {
  session_.ToggleEnabled();
  UpdateCommands();
}

// Asks for files, starting in the keys folder, and adds each key that loads. A file that fails is
// passed over and the rest are still tried, so one bad file does not stop the others.
void CLoginAgentDlg::AddKeys() {
  IKwWideString folder;
  app_.settings.GetFolderPath(folder, kKeysFolderKind);
  std::vector<std::u16string> chosen = chooseKeyFiles(this, folder.GetString());
  if (chosen.empty()) return;
  DialogKeyFileUi ui(this);
  for (const std::u16string& path : ResolveChosenKeyFiles(chosen, ui)) {
    // A new entry for each file, so nothing from the previous one is carried over.
    AgentKeyEntry entry;
    // A key needs both an identifier and a secret part; an entry with either one empty is not
    // added.
    if (LoadAgentKeyFile(path, ui, entry) && entry.idLength > 0 && entry.secretLength > 0)
      session_.AddKey(entry.AsRequest());
  }
  // Refreshed once, after the last file, and also when none of them gave a key.
  FillList();
}

void CLoginAgentDlg::RemoveSelected() {
  // Read before the question opens; the indices still match afterwards because the list is not
  // rebuilt until FillList below.
  std::vector<size_t> selected = SelectedListRows(*list_);
  if (selected.empty()) return;
  const std::u16string title = ToU16String(GetTitle());
  if (MessageBoxW(this, u"Remove selected item(s)?", title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  session_.RemoveRows(selected);
  FillList();
}

void CLoginAgentDlg::RemoveAll() {
  // Leaves without a question when there is nothing to remove.
  if (list_->GetItemCount() == 0) return;
  const std::u16string title = ToU16String(GetTitle());
  if (MessageBoxW(this, u"Remove *ALL* item(s)?", title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  // Takes the session's entries as a whole, whatever is selected in the list.
  session_.RemoveAll();
  FillList();
}

void RunLoginAgentDialog(wxWindow* owner, AppContext& app) {
  CLoginAgentDlg dialog(owner, app);
  // The result can be dropped, because Finish has already committed or rolled back by the time
  // this returns.
  dialog.DoModal();
}

}  // namespace qvn
