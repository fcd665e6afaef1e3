/*
 * Edits one profile file through a settings grid and a port list. Opening loads the file into both
 * panes; the Save button and Enter both run OnOK, which saves from both panes and ends the dialog
 * only if the write succeeded. The grid pane shows or hides dependent rows as values change and
 * opens the ordered-list dialog for algorithm items. The path has to be set before the dialog
 * runs, since the title and the file object are made from it.
 */
#include "app/profile_editor_dlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

#include "app/model/main_commands.h"
#include "app/grid_dialog_keys.h"
#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/profile_grid.h"
#include "app/ordered_item_list_dlg.h"
#include "app/port_list_view.h"
#include "foundation/app_settings.h"
#include "foundation/system_error_text.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/dialog_splitter.h"
#include "ui/property_grid_items.h"
#include "ui/resource_images.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

// The ids the constructor gives the buttons, 1 for Save and 2 for Cancel, by which the button row
// is laid out.
constexpr int kButtonIds[] = {1, 2};
constexpr int kGridId = 100;
constexpr int kSplitterBar = 8;
constexpr int kLeftColumnWidth = 330;
constexpr uint32_t kWriteFailedText = 502;

bool IsAlgorithmList(int id) {
  // The range test relies on the ids from kItemCiphers to kItemCompression being algorithm lists
  // without exception; an id of another kind placed between them would open the order dialog.
  return id == kItemUserAuthMethods || (id >= kItemCiphers && id <= kItemCompression);
}

}  // namespace

CAddrBookItemEdit_PropertyGridView::CAddrBookItemEdit_PropertyGridView(wxWindow* parent)
    : wxPanel(parent, wxID_ANY), grid_(CreateEditorGrid(this, kGridId)), view_(grid_) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(grid_, 1, wxEXPAND);
  SetSizer(sizer);
  BuildWxGrid(grid_, kProfileGridRows, 31, true);
  FillBindAddressChoices(view_, LocalBindAddressTexts());
  for (int32_t id : kProfileGridExpanded) {
    if (IKwGridItem* category = view_.FindItem(id)) category->SetExpanded(true);
  }
  // Bound after the grid is built and filled, so that events raised by building it do not reach
  // these handlers.
  grid_->Bind(wxEVT_PG_CHANGED, &CAddrBookItemEdit_PropertyGridView::OnGridChanged, this);
  grid_->Bind(wxEVT_PG_SELECTED, &CAddrBookItemEdit_PropertyGridView::OnGridSelected, this);
  grid_->Bind(QVN_EVT_GRID_ITEM_BUTTON, &CAddrBookItemEdit_PropertyGridView::OnItemButton, this);
}

void CAddrBookItemEdit_PropertyGridView::OnGridChanged(wxPropertyGridEvent& event) {
  int id = PropertyGridItemId(event.GetProperty());
  if (id == kItemAutoLoginEnable) UpdateDependentItems(&view_, id, view_.ItemOf(event.GetProperty()));
  if (id == kItemKeepAliveEnable) {
    IKwGridItem* enable = view_.FindItem(kItemKeepAliveEnable);
    // The idle time row is visible only while keep-alive is checked.
    if (IKwGridItem* idle = view_.FindItem(kItemKeepAliveIdleTime)) idle->SetHidden(!enable->IsChecked());
  }
}

void CAddrBookItemEdit_PropertyGridView::OnGridSelected(wxPropertyGridEvent& event) {
  // The key-file lists are filled from the key folder as they are picked.
  int id = PropertyGridItemId(event.GetProperty());
  if (id != kItemPublicKeyFile && id != kItemHostBasedKeyFile) return;
  IKwWideString keys;
  if (CAppSettings* settings = GetAppSettings()) settings->GetFolderPath(keys, kKeysFolderKind);
  FillKeyFileItem(view_.ItemOf(event.GetProperty()), keys.GetString());
  // The picked row's editor may already be open with the earlier choices; refreshing it brings in
  // the ones just filled.
  grid_->RefreshEditor();
}

void CAddrBookItemEdit_PropertyGridView::OnItemButton(wxCommandEvent& event) {
  // The event carries the item's id. Buttons of other items are passed on to further handlers.
  if (!IsAlgorithmList(event.GetId())) return event.Skip();
  IKwGridItem* item = view_.FindItem(event.GetId());
  // After the press has been handled: the dialog runs its own loop.
  CallAfter([this, item] { EditAlgorithmList(item); });
}

int CAddrBookItemEdit_PropertyGridView::EditAlgorithmList(IKwGridItem* item) {
  if (!item) return 0;
  int32_t id = item->GetId();
  IKwWideString defaults, full;
  GetDefaultAlgorithmList(id, &defaults, &full);
  // Without a full list there are no names to order, so no dialog opens and the result is the same
  // as for Cancel.
  if (full.IsEmpty()) return 0;
  COrderedItemListDlg dialog(grid_);
  dialog.SetTitleText(std::u16string(GridText(uint32_t(id))) + u" | SSH");
  dialog.SetLists(item->ValueText().c_str(), defaults.GetString(), full.GetString());
  if (dialog.DoModal() != 1) return 0;
  item->SetValue(dialog.Result().c_str());
  // Called directly, because OnGridChanged does this only for the auto-login item.
  UpdateDependentItems(&view_, id, item);
  // 1 means OK was pressed, even if the list came out as it was before.
  return 1;
}

CAddrBookItemEditDlg::CAddrBookItemEditDlg(wxWindow* owner) : IKwInHouseDialog(owner, wxString()) {
  // Save is a button of its own: the dialog may end only once the file is
  // written.
  auto* save = new wxButton(this, 1, "Save");
  save->SetDefault();
  save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
  AddButton(2, false);
  sizeGrip_ = CreateSizeGrip(this);
  // The bar is dragged as an outline, never live.
  splitter_ = new IKwDialogSplitterWnd(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D);
  splitter_->SetBarWidth(kSplitterBar);
  gridPane_ = new CAddrBookItemEdit_PropertyGridView(splitter_);
  portPane_ = new CAddrBookItemEdit_PortListView(splitter_);
  splitter_->SplitVertically(gridPane_, portPane_, kLeftColumnWidth);
  splitter_->SetMinimumPaneSize(20);
  // Enter is Save unless Cancel has the focus.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    int key = e.GetKeyCode();
    // Neither return below skips the event, so the key goes no further and cannot also press the
    // default button. Enter with a modifier such as Ctrl is passed on.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && e.GetModifiers() == wxMOD_NONE) {
      wxWindow* focus = FindFocus();
      if (focus && focus->GetId() == 2 && focus->GetParent() == this) return End(2);
      return OnOK();
    }
    e.Skip();
  });
  KeepEditKeysInGrid(this, gridPane_->grid());
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  // RecalcLayout uses splitter_ and sizeGrip_, so the hook is set only once both exist.
  onSize = [this] { RecalcLayout(false); };
}

void CAddrBookItemEditDlg::OnInitDialog() {
  SetIcons(LoadIconBundle(kWindowIcon));
  std::u16string title = ProfileEditorTitle(path_.c_str());
  SetTitle(ToWxString(title.c_str()));
  SetSize(570, 450);
  CenterWindowOnParent(this);
  RecalcLayout(true);
  // The constructor split the window before it had its real size; now that the layout has given it
  // one, the left column's width is set again.
  splitter_->SetSashPosition(kLeftColumnWidth);
  // Comes after SetTitle, because a load error uses the title as its message caption.
  LoadSaveProfileFile(false);
  // The captions' column as wide as the captions.
  gridPane_->grid()->SetSplitterLeft(true);
}

int CAddrBookItemEditDlg::LoadSaveProfileFile(bool save) {
  // Made on first use and then kept, so a path set after the load has no effect on it.
  if (!file_) file_ = std::make_unique<ProfileFile>(path_);
  WxGridView& view = gridPane_->view();
  if (!save) {
    // Only kUnreadable is reported. Loading returns 1 in either case, and the rows are shown.
    if (file_->Load(&view, &portPane_->ports()) == ProfileReadStatus::kUnreadable) {
      // It opens with the defaults, but Save will not write over it: say so now.
      IKwWideString reason;
      FormatSystemError(reason, file_->error(), false);
      MessageBoxW(this, reason.GetString(), ToU16String(GetTitle()).c_str(), MB_ICONHAND);
    }
    portPane_->ShowRows();
    return 1;
  }
  gridPane_->grid()->CommitChangesFromEditor();
  if (file_->Save(&view, &portPane_->ports())) return 1;
  IKwWideString text;
  MessageBoxW(this, text.LoadString(kWriteFailedText), ToU16String(GetTitle()).c_str(), MB_ICONHAND);
  return 0;
}

void CAddrBookItemEditDlg::OnOK() {
  // After a failed write the dialog stays open with the user's entries still in the panes.
  if (LoadSaveProfileFile(true)) End(1);
}

void CAddrBookItemEditDlg::RecalcLayout(bool first) {
  IKwMetrics metrics = IKwMetrics::Current();
  wxSize client = GetClientSize();
  int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, first, metrics);
  splitter_->SetSize(0, 0, client.x, std::max(0, client.y - rowHeight));
  PlaceSizeGrip(this, sizeGrip_.get(), metrics);
}

}  // namespace qvn
