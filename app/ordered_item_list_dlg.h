#pragma once
// COrderedItemListDlg: picks which names of an algorithm group are enabled
// and in which order, for the profile items that hold SSH2 preference
// lists. One check-box row per name of the group; the checked rows stand in
// preference order at the top. Up and Down move a checked row inside that
// block, Reset goes back to the default list after asking. On OK the result
// is the checked names joined with ","; Cancel and Escape leave the caller's
// value alone.

#include <string>

#include "app/model/ordered_algorithm_list.h"
#include "ui/in_house_dialog.h"
#include "ui/size_grip.h"

class wxBitmapButton;
class wxListCtrl;
class wxListEvent;

namespace qvn {

inline constexpr int kOrderListId = 1800;
inline constexpr int kOrderUpId = 1801;
inline constexpr int kOrderDownId = 1802;
inline constexpr int kOrderResetId = 1803;

class COrderedItemListDlg : public IKwInHouseDialog {
 public:
  explicit COrderedItemListDlg(wxWindow* parent);
  ~COrderedItemListDlg() override;

  // The item's current value, the default list and the full list of the
  // group (a missing full list is the default list).
  void SetLists(const char16_t* current, const char16_t* defaults, const char16_t* full);
  // The caption, set before the dialog runs: the item's caption and " | SSH".
  void SetTitleText(const std::u16string& title);

  // 1 (OK) with the result, or 2.
  int DoModal();
  // The value after OK.
  const std::u16string& Result() const { return result_; }

  // Refills the list from a comma list.
  void FillList(const char16_t* chosen);
  const OrderedAlgorithmList& rows() const { return model_; }
  wxListCtrl* list() const { return list_; }

 private:
  void OnInitDialog();
  void ShowRows();
  void UpdateMoveButtons();
  void RecalcLayout(bool first);
  void OnListItemChanged(wxListEvent& event, bool checkChange);
  void OnMoveUp();
  void OnMoveDown();
  void OnResetToDefaults();

  OrderedAlgorithmList model_;
  std::u16string current_;
  std::u16string result_;
  wxListCtrl* list_ = nullptr;
  wxBitmapButton* up_ = nullptr;
  wxBitmapButton* down_ = nullptr;
  wxBitmapButton* reset_ = nullptr;
  IKwHeldWindow sizeGrip_;
  // Set while the list is refilled: the check and selection events that
  // refilling raises are not the user's.
  bool busy_ = false;
};

}  // namespace qvn
