#pragma once
// CPortItemEditDlg: one port mapping in a small property grid, for Add and
// Edit in the profile editor's mapping list: the type (static or dynamic
// SOCKS), the local port and, for a static mapping, the destination host and
// port. Nothing is range-checked; the session reader is the strict side.

#include "app/model/port_item.h"
#include "app/wx_grid_view.h"
#include "ui/in_house_dialog.h"
#include "ui/size_grip.h"

class wxPropertyGrid;
class wxPropertyGridEvent;

namespace qvn {

inline constexpr int kPortItemAddMode = 1;
inline constexpr int kPortItemEditMode = 0;

class CPortItemEditDlg : public IKwInHouseDialog {
 public:
  explicit CPortItemEditDlg(wxWindow* owner);

  // 1 when the user pressed OK (item then holds the dialog's values), else
  // 0; in Edit mode the item's values are shown first.
  int DoModalOnItem(int mode, PortItemData& item);

  wxPropertyGrid* grid() const { return grid_; }

 private:
  void OnInitDialog();
  void RecalcLayout(bool first);
  void OnGridChanged(wxPropertyGridEvent& event);

  int mode_ = kPortItemAddMode;
  PortItemData item_;
  wxPropertyGrid* grid_ = nullptr;
  WxGridView view_;
  IKwHeldWindow sizeGrip_;
};

}  // namespace qvn
