/*
 * Shows the options in a property grid and leaves loading and saving them to editor_, which
 * reaches the grid through view_. Text still being typed lives in the grid's cell editor, so
 * OnSave and OnHomeFolderButton commit it before they use any value. A new home folder goes
 * through chooseFolder, then a question if options would be reset, and then
 * editor_.TakeHomeFolder. Save ends the dialog only when SaveOptions succeeds, and
 * RunOptionsDialog then hands the home folder to its caller.
 */
#include "app/options_dialog.h"

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>

#include "app/dialog_ends.h"
#include "app/dialog_placement.h"
#include "app/grid_dialog_keys.h"
#include "app/home_folder_editor.h"
#include "app/model/app_context.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/main_commands.h"
#include "app/model/options_exchange.h"
#include "app/model/text_convert.h"
#include "foundation/home_folder_setting.h"
#include "foundation/shell_open.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/file_dialogs.h"
#include "ui/property_grid_items.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {
namespace {

constexpr int kSaveId = 1;
constexpr int kCancelId = 2;
constexpr int kButtonIds[] = {kSaveId, kCancelId};
constexpr char16_t kResetQuestion[] = u"All options will be reset and reloaded \nfrom the new path. Continue?";
constexpr char16_t kFolderInstruction[] =
    u"Selected folder will be used for storing \nconfiguration and session profiles.";

}  // namespace

std::u16string ChooseHomeFolderWithDialog(wxWindow* owner, const std::u16string& start) {
  IKwFolderSelectDlg dialog(owner);
  dialog.title = kFolderInstruction;
  dialog.initialFolder = start;
  // Any result but 1 gives an empty text, which OnHomeFolderButton takes as cancelled.
  if (dialog.DoModal() != 1) return std::u16string();
  return dialog.folder;
}

// Members are built in the order the class declares them, and that order matters: view_ takes
// grid_, and editor_ takes view_.
CAppConfigDlg::CAppConfigDlg(wxWindow* owner, AppContext& app)
    : wxDialog(owner, wxID_ANY, ToWxString(u"Options"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      app_(app),
      grid_(CreateEditorGrid(this, kOptionsGridId)),
      view_(grid_),
      editor_(view_, app.settings) {
  chooseFolder = ChooseHomeFolderWithDialog;
  showFolder = [](const std::u16string& folder) { ShellOpen(folder.c_str()); };
  SetIcons(LoadIconBundle(kWindowIcon));
  auto* save = new wxButton(this, kSaveId, ToWxString(u"Save"));
  new wxButton(this, kCancelId, ToWxString(StringResource(kCancelId).c_str()));
  save->SetDefault();
  grip_ = CreateSizeGrip(this);

  // The rows have to exist before the next steps look up items by id and editor_ starts.
  BuildWxGrid(grid_, kOptionsGridRows, kOptionsGridRowCount, true);
  UseHomeFolderEditor(grid_, FindPropertyGridItem(grid_, kItemHomeFolder));
  for (int32_t id : {kItemApplication, kItemProxyServer, kItemCryptoEngine})
    if (IKwGridItem* category = view_.FindItem(id)) category->SetExpanded(true);
  editor_.Start();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, kSaveId);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancelId); }, kCancelId);
  EndLikeCancelOnEscapeAndClose(*this, [this] { EndModal(kCancelId); });
  KeepEditKeysInGrid(this, grid_);
  grid_->Bind(wxEVT_PG_CHANGED, &CAppConfigDlg::OnGridChanged, this);
  grid_->Bind(QVN_EVT_HOME_FOLDER_BUTTON, [this](wxCommandEvent& e) { OnHomeFolderButton(e.GetId()); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    RecalcLayout(false);
    event.Skip();
  });

  SetSize(ConvertDialogToPixels(wxSize(250, 200)));
  PlaceDialogOverOwner(this);
  RecalcLayout(true);
  // Halving the width works only now that RecalcLayout has given the grid its size.
  grid_->SetSplitterPosition(grid_->GetClientSize().x / 2);
}

// The body runs before the base class destroys the child windows, so the grid can still be
// searched here.
CAppConfigDlg::~CAppConfigDlg() {
  // The toolkit's copy of the proxy password goes with the dialog.
  if (wxPGProperty* password = FindPropertyGridItem(grid_, kItemProxyPassword))
    password->SetValueFromString(wxEmptyString);
}

int CAppConfigDlg::DoModal() { return ShowModal(); }

void CAppConfigDlg::RecalcLayout(bool measure) {
  if (!grid_) return;
  const wxSize client = GetClientSize();
  const int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, measure);
  const int fx = GetSystemMetrics(SM_CXDLGFRAME);
  const int fy = GetSystemMetrics(SM_CYDLGFRAME);
  // The grid ends exactly at the button row: with a client height of 200, a row of 40 and fy 3, it
  // starts at 6 and is 154 high, ending at 160. The max keeps a tiny window from giving negative
  // sizes.
  grid_->SetSize(2 * fx, 2 * fy, std::max(0, client.x - 4 * fx), std::max(0, client.y - rowHeight - 2 * fy));
  grid_->Refresh();
  PlaceSizeGrip(this, grip_);
}

void CAppConfigDlg::OnGridChanged(wxPropertyGridEvent& event) {
  if (PropertyGridItemId(event.GetProperty()) == kItemProxyType)
    UpdateDependentItems(&view_, kItemProxyType, view_.ItemOf(event.GetProperty()));
}

void CAppConfigDlg::OnHomeFolderButton(int id) {
  grid_->CommitChangesFromEditor();
  IKwGridItem* home = view_.FindItem(kItemHomeFolder);
  if (id == kShowHomeFolderButton) {
    showFolder(editor_.ShownFolder());
    return;
  }
  if (id != kBrowseHomeFolderButton) return;
  std::u16string start = home ? home->ValueText() : std::u16string();
  // An empty home item makes the browser start in the default home folder.
  if (start.empty()) {
    IKwWideString documents;
    GetDefaultHomeFolder(documents, app_.settings.userFolders);
    start = documents.GetString();
  }
  const std::u16string selected = chooseFolder(this, start);
  if (selected.empty()) return;
  const std::u16string chosen = editor_.ChosenHome(selected.c_str());
  // TakingResets is asked first, so the question appears only for a folder that would reset the
  // options; any answer but Yes leaves the home folder unchanged.
  if (editor_.TakingResets(chosen) &&
      ShowMessageBox(this, kResetQuestion, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  editor_.TakeHomeFolder(chosen);
}

void CAppConfigDlg::OnSave() {
  grid_->CommitChangesFromEditor();
  std::u16string message;
  if (!editor_.SaveOptions(message)) {
    // The dialog stays open after a failure, so the entries can be corrected and saved again.
    ShowMessageBox(this, message.c_str(), MB_ICONHAND);
    return;
  }
  EndModal(kSaveId);
}

int32_t RunOptionsDialog(wxWindow* owner, AppContext& app, IKwWideString& homeText) {
  CAppConfigDlg dialog(owner, app);
  // homeText is written only after a successful save; the dialog's own result 1 becomes
  // kOptionsSaved for the caller.
  if (dialog.DoModal() != kSaveId) return kCancelId;
  homeText.Reassign(dialog.HomeText().c_str());
  return kOptionsSaved;
}

}  // namespace qvn
