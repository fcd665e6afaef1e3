#pragma once
// The property grids (profile settings, port mapping, options) as the
// program's logic sees them: items addressed by id, each with a value text,
// a number or a check state depending on its kind, a list of choices
// ("constraints", each a text and a 32-bit data word, one of them current),
// and read-only, hidden and password-mask flags. The rules that tie items
// together and the exchanges with profile and options files work on this
// interface only, so they run without a display: MemoryGrid holds the items
// in memory, the windowed program wraps its wxPropertyGrid in the same
// interface.

#include <cstdint>
#include <string>

#include "foundation/wide_string.h"

namespace qvn {

// Row kinds of the tables grids are built from.
inline constexpr int32_t kGridRowCategory = 0;      // a top category
inline constexpr int32_t kGridRowSubCategory = -1;  // a category under the current parent
inline constexpr int32_t kGridRowDescend = -2;      // the last item becomes the parent
inline constexpr int32_t kGridRowClimb = -3;        // id levels up, never past the top
inline constexpr int32_t kGridRowText = 1;
inline constexpr int32_t kGridRowTextButton = 2;  // text with a "..." button
inline constexpr int32_t kGridRowNumber = 3;
inline constexpr int32_t kGridRowNumberSpin = 4;
inline constexpr int32_t kGridRowNumberButton = 5;
inline constexpr int32_t kGridRowList = 6;          // pick one of the choices
inline constexpr int32_t kGridRowEditableList = 7;  // choices or typed text
inline constexpr int32_t kGridRowCheckBox = 8;
inline constexpr int32_t kGridRowColour = 9;

// One row of a grid table; the id is also the string-table id of the
// caption.
struct GridRow {
  int32_t kind;
  int32_t id;
};

struct GridConstraint {
  std::u16string text;
  uint32_t data = 0;
};

class IKwGridItem {
 public:
  virtual ~IKwGridItem() = default;

  virtual int32_t GetId() const = 0;
  // The row kind the item was built from (categories: 0 or -1).
  virtual int32_t GetKind() const = 0;
  // The category or item the item hangs from; none for a top category.
  virtual IKwGridItem* GetParent() const = 0;
  virtual int32_t GetChildCount() const = 0;
  virtual IKwGridItem* GetChild(int32_t index) const = 0;

  // The value as text. A number item gives and takes its number in
  // decimal; a check box's text is not used.
  virtual void GetValue(IKwWideString& out) const = 0;
  virtual void SetValue(const char16_t* text) = 0;
  virtual int32_t GetNumber() const = 0;
  virtual void SetNumber(int32_t value) = 0;
  virtual bool IsChecked() const = 0;
  virtual void SetChecked(bool checked) = 0;

  // Choices. Setting the current index does not change the value text.
  virtual int32_t GetConstraintCount() const = 0;
  virtual GridConstraint GetConstraint(int32_t index) const = 0;
  virtual void AddConstraint(const char16_t* text, uint32_t data) = 0;
  virtual void RemoveAllConstraints() = 0;
  virtual int32_t GetCurrentConstraint() const = 0;  // -1 when none is current
  virtual void SetCurrentConstraint(int32_t index) = 0;

  virtual bool IsReadOnly() const = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  // Hidden items keep their values.
  virtual bool IsHidden() const = 0;
  virtual void SetHidden(bool hidden) = 0;
  // 0: the value is shown; otherwise every unit shows as the mask.
  virtual char16_t GetPasswordMask() const = 0;
  virtual void SetPasswordMask(char16_t mask) = 0;
  virtual bool IsExpanded() const = 0;
  virtual void SetExpanded(bool expanded) = 0;

  // The first direct child with that id.
  IKwGridItem* FindChild(int32_t id) const;
  // The value text as a new string (for texts that are not secret).
  std::u16string ValueText() const;
};

class IKwGrid {
 public:
  virtual ~IKwGrid() = default;
  // The first item or category with that id anywhere in the grid.
  virtual IKwGridItem* FindItem(int32_t id) const = 0;
};

// Called once for every category and item a table builds, right after it
// was made (with none for a row kind that builds nothing).
using GridItemCallback = void (*)(IKwGridItem* item, int32_t id);

}  // namespace qvn
