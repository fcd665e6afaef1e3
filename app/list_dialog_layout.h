#pragma once
// What the Login Agent and known-hosts dialogs share about their list: a
// column made as wide as its header or its widest text, the selected rows,
// and the dialog's first size and its least size.

#include <cstddef>
#include <vector>

class wxDialog;
class wxListCtrl;

namespace qvn {

// Gives the width set.
int FitColumnToTexts(wxListCtrl& list, int column);

// The indices of the selected rows, in list order.
std::vector<size_t> SelectedListRows(const wxListCtrl& list);

// The dialog opens as wide as the list's columns need (room for two
// vertical scroll bars beside them), at least 390 pixels, and 290 high; it
// cannot be made smaller than 340 by 210.
void SizeListDialog(wxDialog& dialog, int columnsWidth);

}  // namespace qvn
