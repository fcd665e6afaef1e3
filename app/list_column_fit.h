#pragma once
// FitColumnToTexts: a report list's column made as wide as its header or
// its widest text, whichever is wider.

class wxListCtrl;

namespace qvn {

// Gives the width set.
int FitColumnToTexts(wxListCtrl& list, int column);

}  // namespace qvn
