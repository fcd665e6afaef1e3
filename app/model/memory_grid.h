#pragma once
// MemoryGrid: the property-grid interface held in memory. The program's
// logic is tested on it without a display, and the fuzz targets drive the
// file exchanges through it.

#include <memory>
#include <vector>

#include "app/model/grid_item.h"

namespace qvn {

class MemoryGridItem : public IKwGridItem {
 public:
  MemoryGridItem(int32_t id, int32_t kind, MemoryGridItem* parent);
  ~MemoryGridItem() override;

  int32_t GetId() const override { return id_; }
  int32_t GetKind() const override { return kind_; }
  IKwGridItem* GetParent() const override { return parent_; }
  int32_t GetChildCount() const override { return int32_t(children_.size()); }
  IKwGridItem* GetChild(int32_t index) const override;

  void GetValue(IKwWideString& out) const override;
  void SetValue(const char16_t* text) override;
  int32_t GetNumber() const override;
  void SetNumber(int32_t value) override;
  bool IsChecked() const override { return checked_; }
  void SetChecked(bool checked) override { checked_ = checked; }

  int32_t GetConstraintCount() const override { return int32_t(constraints_.size()); }
  GridConstraint GetConstraint(int32_t index) const override;
  void AddConstraint(const char16_t* text, uint32_t data) override;
  void RemoveAllConstraints() override;
  int32_t GetCurrentConstraint() const override { return current_; }
  void SetCurrentConstraint(int32_t index) override;

  bool IsReadOnly() const override { return readOnly_; }
  void SetReadOnly(bool readOnly) override { readOnly_ = readOnly; }
  bool IsHidden() const override { return hidden_; }
  void SetHidden(bool hidden) override { hidden_ = hidden; }
  char16_t GetPasswordMask() const override { return mask_; }
  void SetPasswordMask(char16_t mask) override { mask_ = mask; }
  bool IsExpanded() const override { return expanded_; }
  void SetExpanded(bool expanded) override { expanded_ = expanded; }

  MemoryGridItem* AddChild(int32_t id, int32_t kind);
  MemoryGridItem* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<MemoryGridItem>>& Children() const { return children_; }

 private:
  int32_t id_;
  int32_t kind_;
  MemoryGridItem* parent_;
  std::vector<std::unique_ptr<MemoryGridItem>> children_;
  IKwWideString value_;  // may be a password: wiped when freed
  bool checked_ = false;
  std::vector<GridConstraint> constraints_;
  int32_t current_ = -1;
  bool readOnly_ = false;
  bool hidden_ = false;
  char16_t mask_ = 0;
  bool expanded_ = false;
};

class MemoryGrid : public IKwGrid {
 public:
  IKwGridItem* FindItem(int32_t id) const override;

  // A top category, or (for tables that start with an item) a top item.
  MemoryGridItem* AddCategory(int32_t id, int32_t kind = kGridRowCategory);
  const std::vector<std::unique_ptr<MemoryGridItem>>& Categories() const { return categories_; }
  void Clear() { categories_.clear(); }

 private:
  std::vector<std::unique_ptr<MemoryGridItem>> categories_;
};

// Builds the rows into the grid after what it holds, as the windowed grid
// builder does: categories and items in table order under a current parent
// that the category, descend and climb rows move; the callback runs for
// every category and item (with none for a kind that builds nothing).
// Gives the current parent at the end.
IKwGridItem* BuildMemoryGrid(MemoryGrid& grid, const GridRow* rows, int32_t count, GridItemCallback callback);

}  // namespace qvn
