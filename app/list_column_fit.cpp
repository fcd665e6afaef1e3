#include "app/list_column_fit.h"

#include <algorithm>

#include <wx/listctrl.h>

namespace qvn {
namespace {

// Room around a text inside a column: the header's and the cells' own
// padding on either side.
constexpr int kColumnPadding = 16;

}  // namespace

int FitColumnToTexts(wxListCtrl& list, int column) {
  wxListItem header;
  header.SetMask(wxLIST_MASK_TEXT);
  list.GetColumn(column, header);
  int width = list.GetTextExtent(header.GetText()).x;
  for (long row = 0, n = list.GetItemCount(); row < n; ++row)
    width = std::max(width, list.GetTextExtent(list.GetItemText(row, column)).x);
  width += kColumnPadding;
  list.SetColumnWidth(column, width);
  return width;
}

}  // namespace qvn
