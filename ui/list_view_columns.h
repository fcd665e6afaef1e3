#pragma once
// The column-width helpers of foundation/column_widths.h over a wxListCtrl:
// the columns of a report-mode list; a list in another mode has no header.

#include "foundation/column_widths.h"

class wxListCtrl;

namespace qvn {

class IKwListCtrlColumns : public IKwListViewColumns {
 public:
  explicit IKwListCtrlColumns(wxListCtrl& list) : list_(list) {}
  int32_t GetColumnCount() const override;
  int32_t GetColumnWidth(int32_t column) const override;
  void SetColumnWidth(int32_t column, int32_t width) override;

 private:
  wxListCtrl& list_;
};

}  // namespace qvn
