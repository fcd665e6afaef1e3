/*
 * Forwards column counts and widths to a wxListCtrl that must outlive it; outside report view the
 * count is -1.
 */
#include "ui/list_view_columns.h"

#include <wx/listctrl.h>

namespace qvn {

int32_t IKwListCtrlColumns::GetColumnCount() const {
  if (!list_.InReportView()) return -1;
  return list_.GetColumnCount();
}

int32_t IKwListCtrlColumns::GetColumnWidth(int32_t column) const { return list_.GetColumnWidth(column); }

void IKwListCtrlColumns::SetColumnWidth(int32_t column, int32_t width) { list_.SetColumnWidth(column, width); }

}  // namespace qvn
