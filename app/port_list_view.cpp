/*
 * Keeps a list control and a tool bar in step with ports_, the model that holds the mappings and
 * their selection. Commands change the model first and then call ShowRows, which rebuilds the
 * control from it. Selection travels the other way, from the control's events through
 * OnSelectionChanged into the model, and busy_ cuts that path while rows are refilled or
 * destroyed.
 */
#include "app/port_list_view.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/toplevel.h>

#include "app/editor_images.h"
#include "app/port_item_edit_dlg.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/static_toolbar.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr char16_t kRemoveSelectedQuestion[] = u"Remove selected item(s)?";
constexpr char16_t kRemoveAllQuestion[] = u"Remove *ALL* item(s)?";

}  // namespace

CAddrBookItemEdit_PortListView::CAddrBookItemEdit_PortListView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);  // the bar and the list cover it all
  toolBar_ = new IKwStaticToolBar(this);
  toolBar_->SetToolBitmapSize(wxSize(16, 16));
  AddEditorCommandTool(toolBar_, kCmdAddPort);
  toolBar_->AddSeparator();
  for (int id : {kCmdEditPort, kCmdRemoveSelectedPorts, kCmdRemoveAllPorts}) AddEditorCommandTool(toolBar_, id);
  toolBar_->Realize();
  toolBar_->Bind(wxEVT_TOOL, [this](wxCommandEvent& e) {
    switch (e.GetId()) {
      case kCmdAddPort:
        return OnAdd();
      case kCmdEditPort:
        return OnEdit();
      case kCmdRemoveSelectedPorts:
        return OnRemoveSelected();
      case kCmdRemoveAllPorts:
        return OnRemoveAll();
      default:
        e.Skip();
    }
  });

  list_ = new wxListCtrl(this, kPortListId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN);
  list_->AppendColumn("Port", wxLIST_FORMAT_LEFT);
  list_->AppendColumn("Destination Host", wxLIST_FORMAT_LEFT);
  // The header width set here is the floor that AutoSizeColumns keeps later on.
  for (int column = 0; column < 2; ++column) list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnSelectionChanged(); });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnSelectionChanged(); });
  // A double click (or Enter) on a row edits it, once the click is over.
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { CallAfter([this] { OnEdit(); }); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent&) { RecalcLayout(); });
  UpdateToolBarState();
}

CAddrBookItemEdit_PortListView::~CAddrBookItemEdit_PortListView() {
  // The list reports its rows going while it is destroyed.
  busy_ = true;
  // Destroyed here rather than by the base class, whose destructor runs after ports_ and busy_ are
  // gone; a late list event would then reach dead members.
  DestroyChildren();
}

void CAddrBookItemEdit_PortListView::RecalcLayout() {
  wxSize client = GetClientSize();
  int height = SizeToolBarToWidth(client.x, toolBar_);
  // A pane lower than the bar would give a negative height, and wx reads -1 as a request for a
  // default size, hence the floor of 0.
  list_->SetSize(0, height, client.x, std::max(0, client.y - height));
}

void CAddrBookItemEdit_PortListView::ShowRows() {
  busy_ = true;
  list_->Freeze();
  list_->DeleteAllItems();
  const std::vector<PortListRow>& rows = ports_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    long row = list_->InsertItem(long(i), ToWxString(rows[i].localPort.c_str()));
    list_->SetItem(row, 1, ToWxString(rows[i].destination.c_str()));
    // The selection lives in the model and so survives the rebuild. With several selected rows,
    // the last one ends up focused and in view.
    if (rows[i].selected) {
      list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      list_->EnsureVisible(row);
    }
  }
  list_->Thaw();
  busy_ = false;
  AutoSizeColumns();
  UpdateToolBarState();
}

void CAddrBookItemEdit_PortListView::AutoSizeColumns() {
  // Each column fits its content, but never gets narrower than it was.
  for (int column = 0; column < list_->GetColumnCount(); ++column) {
    int before = list_->GetColumnWidth(column);
    list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
    // A column 80 wide whose content needs 55 shrinks to 55 and is put back to 80; one whose
    // content needs 120 stays at 120.
    if (list_->GetColumnWidth(column) < before) list_->SetColumnWidth(column, before);
  }
}

void CAddrBookItemEdit_PortListView::UpdateToolBarState() {
  toolBar_->EnableTool(kCmdAddPort, true);
  toolBar_->EnableTool(kCmdEditPort, ports_.CanEdit());
  toolBar_->EnableTool(kCmdRemoveSelectedPorts, ports_.CanRemoveSelected());
  toolBar_->EnableTool(kCmdRemoveAllPorts, ports_.CanRemoveAll());
  toolBar_->Refresh();
}

void CAddrBookItemEdit_PortListView::OnSelectionChanged() {
  // ShowRows selects rows one by one from the model. Handling those events would write the state
  // of a half-built control back into the rows being read.
  if (busy_) return;
  // Copies the state of every row, not just the event's, so the model matches the control whatever
  // mix of select and deselect events arrived.
  for (long row = 0; row < list_->GetItemCount(); ++row)
    ports_.SetSelected(int32_t(row), list_->GetItemState(row, wxLIST_STATE_SELECTED) != 0);
  UpdateToolBarState();
}

void CAddrBookItemEdit_PortListView::OnAdd() {
  CPortItemEditDlg dialog(this);
  PortItemData item;
  if (!dialog.DoModalOnItem(kPortItemAddMode, item)) return;
  ports_.Add(item);
  ShowRows();
}

void CAddrBookItemEdit_PortListView::OnEdit() {
  int32_t row = ports_.SingleSelection();
  // A negative row means there is no single selection to edit. The call from a double click is
  // deferred, so the selection may have changed since the click.
  if (row < 0) return;
  PortItemData item = ports_.RowData(row);
  CPortItemEditDlg dialog(this);
  if (!dialog.DoModalOnItem(kPortItemEditMode, item)) return;
  ports_.Replace(row, item);
  ShowRows();
}

std::u16string CAddrBookItemEdit_PortListView::QuestionCaption() const {
  // The cast is there only because wxGetTopLevelParent takes a non-const window; nothing is
  // changed through it.
  wxWindow* top = wxGetTopLevelParent(const_cast<CAddrBookItemEdit_PortListView*>(this));
  return top ? ToU16String(top->GetLabel()) : std::u16string();
}

void CAddrBookItemEdit_PortListView::OnRemoveSelected() {
  // The tool is disabled in this case, but the command is public and can be called without the
  // tool bar, so the model is asked again.
  if (!ports_.CanRemoveSelected()) return;
  if (MessageBoxW(this, kRemoveSelectedQuestion, QuestionCaption().c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return UpdateToolBarState();
  ports_.RemoveSelected();
  ShowRows();
}

void CAddrBookItemEdit_PortListView::OnRemoveAll() {
  if (!ports_.CanRemoveAll()) return;
  if (MessageBoxW(this, kRemoveAllQuestion, QuestionCaption().c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return UpdateToolBarState();
  ports_.RemoveAll();
  ShowRows();
}

}  // namespace qvn
