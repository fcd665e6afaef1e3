/*
 * Helpers for dialogs built around a report list. A caller fits the columns first, adds up their
 * widths and passes the sum to SizeListDialog; SelectedListRows reads the selection when a command
 * needs it.
 */
#include "app/list_dialog_layout.h"

#include <algorithm>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "ui/system_metrics.h"

namespace qvn {
namespace {

// Room around a text inside a column: the header's and the cells' own
// padding on either side.
constexpr int kColumnPadding = 16;
constexpr int kMinWidth = 340;
constexpr int kMinHeight = 210;
constexpr int kStartWidth = 390;
constexpr int kStartHeight = 290;

}  // namespace

int FitColumnToTexts(wxListCtrl& list, int column) {
  wxListItem header;
  // GetColumn fills in only the fields named by the mask, so the text has to be asked for.
  header.SetMask(wxLIST_MASK_TEXT);
  list.GetColumn(column, header);
  int width = list.GetTextExtent(header.GetText()).x;
  for (long row = 0, n = list.GetItemCount(); row < n; ++row)
    width = std::max(width, list.GetTextExtent(list.GetItemText(row, column)).x);
  width += kColumnPadding;
  list.SetColumnWidth(column, width);
  return width;
}

std::vector<size_t> SelectedListRows(const wxListCtrl& list) {
  std::vector<size_t> rows;
  // The search starts after the given index, so -1 includes row 0; a result of -1 ends it.
  for (long i = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = list.GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<size_t>(i));
  return rows;
}

void SizeListDialog(wxDialog& dialog, int columnsWidth) {
  // With scroll bars 17 wide, columns of 500 give 534, while columns of 300 give 334 and are
  // raised to 390.
  dialog.SetSize(std::max(kStartWidth, columnsWidth + 2 * GetSystemMetrics(SM_CXVSCROLL)), kStartHeight);
  dialog.SetMinSize(wxSize(kMinWidth, kMinHeight));
}

}  // namespace qvn
