/*
 * Keeps a property grid as a tree of items in memory. The grid owns its top items and each item
 * owns its children through unique pointers, while parent links are plain pointers back up.
 * BuildMemoryGrid fills the tree from a flat row table by moving a current parent, and FindItem
 * later searches it by id.
 */
#include "app/model/memory_grid.h"

#include <string>

#include "app/model/text_convert.h"
#include "platform/wide_to_int.h"

namespace qvn {

namespace {

bool IsItemKind(int32_t kind) { return kind >= kGridRowText && kind <= kGridRowColour; }

bool IsNumberKind(int32_t kind) {
  return kind == kGridRowNumber || kind == kGridRowNumberSpin || kind == kGridRowNumberButton;
}

// Depth first, each item before its children, so with duplicate ids the first one in table order
// wins.
MemoryGridItem* FindIn(const std::vector<std::unique_ptr<MemoryGridItem>>& items, int32_t id) {
  for (const auto& item : items) {
    if (item->GetId() == id) return item.get();
    if (MemoryGridItem* found = FindIn(item->Children(), id)) return found;
  }
  return nullptr;
}

}  // namespace

// Looks at direct children only, unlike FindItem, which searches the whole tree.
IKwGridItem* IKwGridItem::FindChild(int32_t id) const {
  for (int32_t i = 0, n = GetChildCount(); i < n; ++i) {
    IKwGridItem* child = GetChild(i);
    if (child && child->GetId() == id) return child;
  }
  return nullptr;
}

std::u16string IKwGridItem::ValueText() const {
  IKwWideString text;
  GetValue(text);
  return std::u16string(text.GetString(), size_t(text.length));
}

MemoryGridItem::MemoryGridItem(int32_t id, int32_t kind, MemoryGridItem* parent)
    : id_(id), kind_(kind), parent_(parent) {
  if (IsNumberKind(kind)) value_.Reassign(u"0");
}

MemoryGridItem::~MemoryGridItem() = default;

IKwGridItem* MemoryGridItem::GetChild(int32_t index) const {
  if (index < 0 || size_t(index) >= children_.size()) return nullptr;
  return children_[size_t(index)].get();
}

void MemoryGridItem::GetValue(IKwWideString& out) const { out.CopyFrom(value_); }

void MemoryGridItem::SetValue(const char16_t* text) {
  if (IsNumberKind(kind_)) {
    // Number kinds store the parsed value and not the typed text: "007" becomes "7" and "abc"
    // becomes "0".
    SetNumber(_wtoi(text));
    return;
  }
  value_.Reassign(text);
}

int32_t MemoryGridItem::GetNumber() const { return _wtoi(value_.GetString()); }

void MemoryGridItem::SetNumber(int32_t value) { value_.Reassign(FormatInt("%d", value).c_str()); }

GridConstraint MemoryGridItem::GetConstraint(int32_t index) const {
  if (index < 0 || size_t(index) >= constraints_.size()) return {};
  return constraints_[size_t(index)];
}

void MemoryGridItem::AddConstraint(const char16_t* text, uint32_t data) {
  constraints_.push_back(GridConstraint{text ? text : u"", data});
}

void MemoryGridItem::RemoveAllConstraints() {
  constraints_.clear();
  // The old index would point into a list that no longer exists.
  current_ = -1;
}

void MemoryGridItem::SetCurrentConstraint(int32_t index) {
  // An index outside the list selects nothing: with 3 constraints, 3 and -5 both give -1.
  current_ = index >= 0 && size_t(index) < constraints_.size() ? index : -1;
}

MemoryGridItem* MemoryGridItem::AddChild(int32_t id, int32_t kind) {
  // Items are held by pointer, so one returned here stays valid when later additions grow the
  // vector.
  children_.push_back(std::make_unique<MemoryGridItem>(id, kind, this));
  return children_.back().get();
}

IKwGridItem* MemoryGrid::FindItem(int32_t id) const { return FindIn(categories_, id); }

MemoryGridItem* MemoryGrid::AddCategory(int32_t id, int32_t kind) {
  categories_.push_back(std::make_unique<MemoryGridItem>(id, kind, nullptr));
  return categories_.back().get();
}

// For the rows category 1, item 2, descend, item 3, climb 1, item 4, item 3 ends up under item 2,
// and item 4 under category 1. A null table builds nothing and returns null.
IKwGridItem* BuildMemoryGrid(MemoryGrid& grid, const GridRow* rows, int32_t count, GridItemCallback callback) {
  MemoryGridItem* current = nullptr;
  MemoryGridItem* last = nullptr;
  // A row that needs a parent before any exists hangs from the grid itself.
  auto add = [&](int32_t id, int32_t kind) {
    return current ? current->AddChild(id, kind) : grid.AddCategory(id, kind);
  };
  for (int32_t i = 0; rows && i < count; ++i) {
    const GridRow& row = rows[i];
    switch (row.kind) {
      case kGridRowCategory:
        current = grid.AddCategory(row.id);
        break;
      case kGridRowClimb:
        // Here the row's id is a number of levels, not an item id. Climbing stops at a top item,
        // however large the number.
        for (int32_t n = 0; n < row.id && current && current->Parent(); ++n) current = current->Parent();
        break;
      case kGridRowDescend:
        current = last;
        break;
      case kGridRowSubCategory:
        current = add(row.id, kGridRowSubCategory);
        break;
      default:
        // An unknown kind clears last, so the callback gets null and a descend right after it
        // leads back to the top level.
        last = IsItemKind(row.kind) ? add(row.id, row.kind) : nullptr;
        break;
    }
    if (!callback || row.kind == kGridRowDescend || row.kind == kGridRowClimb) continue;
    bool category = row.kind == kGridRowCategory || row.kind == kGridRowSubCategory;
    callback(category ? current : last, row.id);
  }
  return current;
}

}  // namespace qvn
