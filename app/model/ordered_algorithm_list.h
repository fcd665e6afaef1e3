#pragma once
// OrderedAlgorithmList: the rows of the algorithm-order dialog. Every row is
// one name of the algorithm group (spelled as in the full list); the
// checked rows form one block at the top in preference order, the unchecked
// ones follow. The result is the checked names joined with ",".

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

struct OrderedAlgorithmRow {
  std::u16string name;
  bool checked = false;
};

class OrderedAlgorithmList {
 public:
  // The item's current value, the default list and the full list of the
  // group; a missing full list is the default list.
  void SetLists(const char16_t* current, const char16_t* defaults, const char16_t* full);

  // Refills the rows from a chosen list: the chosen names that the group
  // knows (case ignored), checked, in the chosen order (a name chosen twice
  // keeps the place of its last occurrence), then every other name,
  // unchecked, in ascending order. The selection is cleared.
  void Fill(const char16_t* chosen);
  void FillCurrent() { Fill(current_.c_str()); }
  void ResetToDefaults() { Fill(defaults_.c_str()); }

  const std::vector<OrderedAlgorithmRow>& Rows() const { return rows_; }
  int32_t Count() const { return int32_t(rows_.size()); }

  // A check box changed: a newly checked row goes to the end of the checked
  // block, an unchecked one to its sorted place among the unchecked rows.
  // The row becomes the selection; gives its new index.
  int32_t SetChecked(int32_t row, bool checked);

  // Moves a row so that it lands in front of the row that stood at target
  // before the move; the selection follows a selected row.
  void MoveItem(int32_t target, int32_t source);

  int32_t selection() const { return selection_; }
  void Select(int32_t row) { selection_ = row >= 0 && row < Count() ? row : -1; }

  // The arrows act on a selected checked row and never leave the checked
  // block.
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  void MoveUp();
  void MoveDown();

  // The checked names in their order, joined with "," (may be empty).
  std::u16string Result() const;

 private:
  std::u16string current_;
  std::u16string defaults_;
  std::u16string full_;
  std::vector<OrderedAlgorithmRow> rows_;
  int32_t selection_ = -1;
};

}  // namespace qvn
