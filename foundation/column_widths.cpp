/*
 * Turns a list's column widths into one comma-separated text and sets them again from such a text,
 * by position alone.
 */
#include "foundation/column_widths.h"

#include <cstdio>

#include "foundation/string_array.h"
#include "platform/code_page.h"
#include "platform/wide_to_int.h"

namespace qvn {

void GetColumnWidths(IKwWideString& out, const IKwListViewColumns& list) {
  out.Assign(nullptr, 0);
  int32_t count = list.GetColumnCount();
  for (int32_t i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, i == 0 ? "%d" : ",%d", static_cast<int>(list.GetColumnWidth(i)));
    out.AppendMultiByteString(number, CP_UTF8);
  }
}

void ApplyColumnWidths(const char16_t* text, IKwListViewColumns& list) {
  IKwStringArray items;
  int32_t n = IKwStringArray::SplitCommaList(text, items);
  int32_t columns = list.GetColumnCount();
  // With four columns, "80,,-5,40" gives the items 80, -5 and 40: column 0 becomes 80, column 1
  // stays, column 2 becomes 40.
  for (int32_t i = 0; i < n && i < columns; ++i) {
    int32_t width = _wtoi(items[i]);
    if (width >= 0) list.SetColumnWidth(i, width);
  }
}

}  // namespace qvn
