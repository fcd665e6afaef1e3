#pragma once
// The column widths of a list view as one text ("120,80,200"), as the
// layout file keeps them.

#include <cstdint>

#include "foundation/wide_string.h"

namespace qvn {

// The columns of a list view, as far as the width helpers need them; the
// user interface implements it over its list control.
class IKwListViewColumns {
 public:
  virtual ~IKwListViewColumns() = default;
  // The number of columns of the list's header, or -1 when it has none.
  virtual int32_t GetColumnCount() const = 0;
  virtual int32_t GetColumnWidth(int32_t column) const = 0;
  virtual void SetColumnWidth(int32_t column, int32_t width) = 0;
};

// out becomes every column's width in "%d", joined by ","; empty when the
// list has no header.
void GetColumnWidths(IKwWideString& out, const IKwListViewColumns& list);

// Splits the text at "," (empty items are skipped, so positions count only
// the items that are there) and sets column i to item i's value (read as
// _wtoi does, so an item that is not a number sets 0). A negative value
// leaves the column alone, and so does an item for a column that the list
// does not have.
void ApplyColumnWidths(const char16_t* text, IKwListViewColumns& list);

}  // namespace qvn
