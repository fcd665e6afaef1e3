/*
 * Lets the user tick and reorder a list of names. model_ holds the rows, ticks and selection, and
 * the list control is its picture: handlers that alter the rows change the model, and ShowRows
 * rebuilds the control from it. The control reports such rebuilds as events too, so busy_ marks
 * them to be ignored. SetLists has to come before the dialog is shown, since OnInitDialog fills
 * the rows from what it stored, and result_ departs from the given text only when the dialog ends
 * with 1.
 */
#include "app/ordered_item_list_dlg.h"

#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>

#include "app/model/main_commands.h"
#include "app/editor_images.h"
#include "platform/message_box.h"
#include "platform/message_box_flags.h"
#include "ui/button_row.h"
#include "ui/resource_images.h"
#include "ui/show_message_box.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

constexpr int kButtonIds[] = {1, 2};
constexpr char16_t kResetQuestion[] = u"Reset to defaults?";
// The dialog's size in dialog units, as it was designed.
const wxSize kDesignSize(189, 90);

wxBitmapButton* ImageButton(wxWindow* parent, int id, int image) {
  return new wxBitmapButton(parent, id, OrderButtonBitmap(image));
}

}  // namespace

COrderedItemListDlg::COrderedItemListDlg(wxWindow* parent) : IKwInHouseDialog(parent, wxString()) {
  list_ = new wxListCtrl(this, kOrderListId, wxDefaultPosition, wxDefaultSize,
                         wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_SUNKEN);
  list_->EnableCheckBoxes(true);
  list_->AppendColumn(wxString());
  // Up and Down are created with their disabled images, 1811 and 1813; UpdateMoveButtons swaps in
  // 1810 and 1812 when a move becomes possible.
  up_ = ImageButton(this, kOrderUpId, 1811);
  down_ = ImageButton(this, kOrderDownId, 1813);
  reset_ = ImageButton(this, kOrderResetId, 1814);
  up_->SetBitmapDisabled(OrderButtonBitmap(1811));
  down_->SetBitmapDisabled(OrderButtonBitmap(1813));
  AddButton(1, true);
  AddButton(2, false);
  sizeGrip_ = CreateSizeGrip(this);
  SetClientSize(ConvertDialogToPixels(kDesignSize));

  // Ticking passes true because it changes the model's rows; the selection events pass false and
  // only update the selection and the move buttons.
  list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { OnListItemChanged(e, true); });
  list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { OnListItemChanged(e, true); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnListItemChanged(e, false); });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) { OnListItemChanged(e, false); });
  list_->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) { OnListItemChanged(e, false); });
  up_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveUp(); });
  down_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMoveDown(); });
  reset_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnResetToDefaults(); });
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
  onSize = [this] { RecalcLayout(false); };
  onEnd = [this](int id) {
    if (id == 1) result_ = model_.Result();
  };
}

COrderedItemListDlg::~COrderedItemListDlg() {
  // The list reports its rows going while it is destroyed: let that happen
  // while this object is whole, and ignore it.
  busy_ = true;
  DestroyChildren();
}

void COrderedItemListDlg::SetLists(const char16_t* current, const char16_t* defaults, const char16_t* full) {
  current_ = current ? current : u"";
  model_.SetLists(current, defaults, full);
}

void COrderedItemListDlg::SetTitleText(const std::u16string& title) { SetTitle(ToWxString(title.c_str())); }

int COrderedItemListDlg::DoModal() { return ShowModal(); }

void COrderedItemListDlg::OnInitDialog() {
  SetIcons(LoadIconBundle(kWindowIcon));
  result_ = current_;
  FillList(current_.c_str());
  // Both buttons begin disabled, in step with their disabled images; UpdateMoveButtons later sees
  // the state differ and changes image and state together.
  up_->Disable();
  down_->Disable();
  RecalcLayout(true);
  list_->SetFocus();
}

void COrderedItemListDlg::FillList(const char16_t* chosen) {
  model_.Fill(chosen);
  ShowRows();
}

void COrderedItemListDlg::ShowRows() {
  // Inserting, ticking and selecting below can raise the same events as the user's actions;
  // without busy_, a tick would call ShowRows again from inside this loop.
  busy_ = true;
  list_->Freeze();
  list_->DeleteAllItems();
  const auto& rows = model_.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    long row = list_->InsertItem(long(i), ToWxString(rows[i].name.c_str()));
    list_->CheckItem(row, rows[i].checked);
  }
  // Deleting the rows lost the control's selection, so it is set again from the model; a negative
  // value means none.
  if (model_.selection() >= 0) {
    list_->SetItemState(model_.selection(), wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(model_.selection());
  }
  list_->Thaw();
  busy_ = false;
  UpdateMoveButtons();
}

void COrderedItemListDlg::UpdateMoveButtons() {
  bool up = model_.CanMoveUp();
  bool down = model_.CanMoveDown();
  // An image changes only with the button's state.
  if (up != up_->IsEnabled()) {
    up_->SetBitmap(OrderButtonBitmap(up ? 1810 : 1811));
    up_->Enable(up);
  }
  if (down != down_->IsEnabled()) {
    down_->SetBitmap(OrderButtonBitmap(down ? 1812 : 1813));
    down_->Enable(down);
  }
}

void COrderedItemListDlg::OnListItemChanged(wxListEvent& event, bool checkChange) {
  if (busy_) return;
  long row = event.GetIndex();
  if (checkChange) {
    model_.SetChecked(int32_t(row), list_->IsItemChecked(row));
    ShowRows();
    return;
  }
  // The control is asked instead of the event, because a deselection names the row that lost the
  // selection; with no row selected this gives -1.
  long selected = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  model_.Select(int32_t(selected));
  UpdateMoveButtons();
}

void COrderedItemListDlg::OnMoveUp() {
  model_.MoveUp();
  ShowRows();
  list_->SetFocus();
}

void COrderedItemListDlg::OnMoveDown() {
  model_.MoveDown();
  ShowRows();
  list_->SetFocus();
}

void COrderedItemListDlg::OnResetToDefaults() {
  // Any answer but Yes keeps the present rows; after Yes the defaults still reach result_ only if
  // the dialog ends with 1.
  if (MessageBoxW(this, kResetQuestion, kProductTitle, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  model_.ResetToDefaults();
  ShowRows();
}

void COrderedItemListDlg::RecalcLayout(bool first) {
  IKwMetrics metrics = IKwMetrics::Current();
  wxSize client = GetClientSize();
  int rowHeight = LayoutButtonRow(this, kButtonIds, 2, client.x, client.y, first, metrics);
  int insetX = 2 * metrics.cxDlgFrame, insetY = 2 * metrics.cyDlgFrame;
  // The list ends where the button row begins: a client height of 160, a row of 40 and an inset of
  // 6 give a height of 114, from 6 to 120.
  list_->SetSize(insetX, insetY, std::max(0, client.x - 2 * insetX), std::max(0, client.y - rowHeight - insetY));
  // The column takes the list's client width, which excludes its borders, so this has to follow
  // the resize above.
  list_->SetColumnWidth(0, std::max(0, list_->GetClientSize().x));
  // Up, Down and Reset keep their own size, in a row at the left at the
  // height of the OK button.
  wxWindow* ok = FindWindow(1);
  // LayoutButtonRow has already placed the OK button by now, so its position can be used for the
  // row at the left.
  int y = ok ? ok->GetPosition().y : client.y - rowHeight;
  int x = insetX;
  for (wxWindow* button : {static_cast<wxWindow*>(up_), static_cast<wxWindow*>(down_), static_cast<wxWindow*>(reset_)}) {
    wxSize size = button->GetBestSize();
    button->SetSize(x, y, size.x, ok ? ok->GetSize().y : size.y);
    // One border width separates the buttons: with an inset of 6, widths of 24 and a border of 1,
    // they start at 6, 31 and 56.
    x += size.x + metrics.cxBorder;
  }
  PlaceSizeGrip(this, sizeGrip_.get(), metrics);
}

}  // namespace qvn
