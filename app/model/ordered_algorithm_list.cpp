/*
 * Keeps the rows of an ordering dialog and its selected index, with the checked rows above the
 * unchecked ones. SetLists comes first, since Fill takes its names from the full list stored
 * there. SetChecked, MoveUp and MoveDown then reorder through MoveItem, which also corrects the
 * selection, and Result reads the checked rows from top to bottom.
 */
#include "app/model/ordered_algorithm_list.h"

#include <algorithm>

#include "foundation/string_array.h"
#include "platform/string_compare.h"

namespace qvn {

namespace {

std::vector<std::u16string> SplitList(const std::u16string& text) {
  IKwStringArray array;
  IKwStringArray::SplitCommaList(text.c_str(), array);
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < array.count; ++i) out.emplace_back(array[i]);
  return out;
}

}  // namespace

void OrderedAlgorithmList::SetLists(const char16_t* current, const char16_t* defaults, const char16_t* full) {
  current_ = current ? current : u"";
  defaults_ = defaults ? defaults : u"";
  full_ = full && full[0] ? full : defaults_;
}

void OrderedAlgorithmList::Fill(const char16_t* chosen) {
  rows_.clear();
  selection_ = -1;
  std::vector<std::u16string> remaining = SplitList(full_);
  std::vector<std::u16string> picks = SplitList(chosen ? chosen : u"");
  // Picks are taken from last to first and each is put in front, which restores the chosen order.
  // A matched name leaves the remaining ones: with "a,b,c" as the full list, choosing "b,a,b"
  // gives b, then a,b, and the first b finds nothing.
  for (auto pick = picks.rbegin(); pick != picks.rend(); ++pick) {
    for (auto name = remaining.rbegin(); name != remaining.rend(); ++name) {
      if (lstrcmpiW(name->c_str(), pick->c_str()) != 0) continue;
      rows_.insert(rows_.begin(), OrderedAlgorithmRow{*name, true});
      // A reverse iterator's base is one element further on, hence the step before it. The erase
      // invalidates the iterators of this loop, so it must end here.
      remaining.erase(std::next(name).base());
      break;
    }
  }
  std::sort(remaining.begin(), remaining.end(),
            [](const std::u16string& a, const std::u16string& b) { return lstrcmpW(a.c_str(), b.c_str()) < 0; });
  for (std::u16string& name : remaining) rows_.push_back(OrderedAlgorithmRow{std::move(name), false});
}

int32_t OrderedAlgorithmList::SetChecked(int32_t row, bool checked) {
  if (row < 0 || row >= Count()) return -1;
  rows_[size_t(row)].checked = checked;
  // Selected before the move, so that MoveItem carries the selection along and the return value is
  // the new index.
  selection_ = row;
  int32_t target = 0;
  if (checked) {
    for (int32_t i = row - 1; i >= 0; --i) {
      if (rows_[size_t(i)].checked) {
        target = i + 1;
        break;
      }
    }
  } else {
    // Upward from the last row: just after the first row that is checked or
    // sorts below this one (ordinal comparison; equal texts are passed over).
    const std::u16string& name = rows_[size_t(row)].name;
    for (int32_t i = Count() - 1; i >= 0; --i) {
      const OrderedAlgorithmRow& r = rows_[size_t(i)];
      if (r.checked || r.name < name) {
        target = i + 1;
        break;
      }
    }
  }
  if (target != row) MoveItem(target, row);
  return selection_;
}

void OrderedAlgorithmList::MoveItem(int32_t target, int32_t source) {
  if (target == source || source < 0 || source >= Count() || target < 0 || target > Count()) return;
  OrderedAlgorithmRow moved = std::move(rows_[size_t(source)]);
  bool wasSelected = selection_ == source;
  rows_.erase(rows_.begin() + source);
  // Taking the row out shifts the later ones up by one: from row 1 to target 3 it lands at 2.
  int32_t landed = source < target ? target - 1 : target;
  rows_.insert(rows_.begin() + landed, std::move(moved));
  if (wasSelected) {
    selection_ = landed;
  } else if (selection_ >= 0) {
    // Another selected row keeps its row.
    if (source < selection_ && selection_ <= landed) --selection_;
    else if (landed <= selection_ && selection_ < source) ++selection_;
  }
}

bool OrderedAlgorithmList::CanMoveUp() const {
  return selection_ > 0 && rows_[size_t(selection_)].checked;
}

bool OrderedAlgorithmList::CanMoveDown() const {
  return selection_ >= 0 && rows_[size_t(selection_)].checked && selection_ + 1 < Count() &&
         rows_[size_t(selection_ + 1)].checked;
}

void OrderedAlgorithmList::MoveUp() {
  if (CanMoveUp()) MoveItem(selection_ - 1, selection_);
}

void OrderedAlgorithmList::MoveDown() {
  // The target is counted before the move, so row 1 needs target 3 to land at 2; target 2 would
  // put it back where it was.
  if (CanMoveDown()) MoveItem(selection_ + 2, selection_);
}

std::u16string OrderedAlgorithmList::Result() const {
  std::u16string out;
  for (const OrderedAlgorithmRow& r : rows_) {
    if (!r.checked) continue;
    if (!out.empty()) out += u',';
    out += r.name;
  }
  return out;
}

}  // namespace qvn
