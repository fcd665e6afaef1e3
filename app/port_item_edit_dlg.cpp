/*
 * Shows one port mapping in a property grid and hands the edited values back through the caller's
 * item. DoModalOnItem stores the mode and starting values before ShowModal, because the init event
 * reads both to set the title and fill the grid. Ending with 1 reads the grid into item_, and only
 * then is the caller's item written.
 */
#include "app/port_item_edit_dlg.h"

#include <wx/propgrid/propgrid.h>

#include "app/model/main_commands.h"
#include "app/grid_dialog_keys.h"
#include "app/model/grid_item_ids.h"
#include "app/model/port_item_grid.h"
#include "ui/button_row.h"
#include "ui/property_grid_items.h"
#include "ui/resource_images.h"
#include "ui/system_metrics.h"
#include "ui/window_placement.h"

namespace qvn {

namespace {

constexpr int kButtonIds[] = {1, 2};
constexpr int kGridId = 100;

}  // namespace

CPortItemEditDlg::CPortItemEditDlg(wxWindow* owner)
    : IKwInHouseDialog(owner, wxString()), grid_(CreateEditorGrid(this, kGridId)), view_(grid_) {
  AddButton(1, true);
  AddButton(2, false);
  sizeGrip_ = CreateSizeGrip(this);
  KeepEditKeysInGrid(this, grid_);
  grid_->Bind(wxEVT_PG_CHANGED, &CPortItemEditDlg::OnGridChanged, this);
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  onSize = [this] { RecalcLayout(false); };
  onEnd = [this](int id) {
    if (id == 1) {
      // A cell still open for editing has not passed its text to the grid yet, so it is committed
      // before the grid is read.
      grid_->CommitChangesFromEditor();
      item_ = ReadPortItemGrid(view_);
    }
  };
}

int CPortItemEditDlg::DoModalOnItem(int mode, PortItemData& item) {
  mode_ = mode;
  item_ = mode == kPortItemEditMode ? item : PortItemData{};
  if (ShowModal() != 1) return 0;
  item = item_;
  return 1;
}

void CPortItemEditDlg::OnInitDialog() {
  SetIcons(LoadIconBundle(kWindowIcon));
  SetTitle(mode_ == kPortItemAddMode ? "Add" : "Edit");
  SetSize(300, 210);
  CenterWindowOnParent(this);
  BuildWxGrid(grid_, kPortItemGridRows, 6, false);
  LoadPortItemGrid(view_, item_);
  RecalcLayout(true);
}

void CPortItemEditDlg::RecalcLayout(bool first) {
  IKwMetrics metrics = IKwMetrics::Current();
  wxSize client = GetClientSize();
  int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, first, metrics);
  grid_->SetSize(0, 0, client.x, std::max(0, client.y - rowHeight));
  // Only on the first layout, so a later resize does not set the splitter again. A client width of
  // 300 puts it at 100.
  if (first) grid_->SetSplitterPosition(client.x / 3);
  PlaceSizeGrip(this, sizeGrip_.get(), metrics);
}

void CPortItemEditDlg::OnGridChanged(wxPropertyGridEvent& event) {
  if (PropertyGridItemId(event.GetProperty()) == kItemPortType) ApplyPortTypeRule(view_);
}

}  // namespace qvn
