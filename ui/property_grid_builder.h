#pragma once
// BuildPropertyGrid: a property grid built from a table of rows. A row says
// what to add (a category, a sub-category, an item of one of nine kinds) and
// names it by one id, which is also the string-table id of its caption. The
// builder keeps a current parent and calls the owner's callback after each
// category and item, so that the owner fills choices and values.
//
// Row kinds:
//    0  top category of the grid          -> becomes the current parent
//   -1  sub-category under the current    -> becomes the current parent
//   -2  descend: the last item built becomes the current parent
//   -3  climb id levels (never above a top category)
//    1  text                      2  text with a "..." button
//    3  number (0)                4  number with a spin button
//    5  number with a "..." button
//    6  drop-down list (pick only) 7  editable drop-down
//    8  check box                 9  colour
// Any other kind builds nothing (the callback still runs, with no item).
// The callback runs for kinds 0, -1 and 1..9 (never for -2, -3).

#include <wx/propgrid/propgrid.h>

namespace qvn {

struct PropertyGridRow {
  int kind;
  int id;
};

using PropertyGridCallback = void (*)(wxPGProperty* item, int id);

// Builds the rows after the grid's existing items, with redraw off; the
// selection, expansion and scroll position from before (or from before the
// last ClearPropertyGrid) are restored by id at the end. Gives the current
// parent at the end (a category or an item, or none).
wxPGProperty* BuildPropertyGrid(wxPropertyGrid* grid, const PropertyGridRow* rows, int count,
                                PropertyGridCallback callback);

// Empties the grid, keeping the user's place for the next BuildPropertyGrid.
void ClearPropertyGrid(wxPropertyGrid* grid);

}  // namespace qvn
