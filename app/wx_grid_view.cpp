/*
 * Adapts wxPropertyGrid properties to the program's own item interface. An item stores no value of
 * its own: it reads and changes the property it wraps, and tells kinds apart by dynamic_cast. The
 * view makes these wrappers on demand and keeps one per property, so asking twice gives the same
 * pointer until Forget. Pick-only lists need the most care, because their wx choices can be one
 * longer than their constraint list; that extra entry is dropped and rebuilt as texts and choices
 * change.
 */
#include "app/wx_grid_view.h"

#include <string>
#include <vector>

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include "app/model/grid_item_catalogue.h"
#include "platform/wide_to_int.h"
#include "ui/property_grid_items.h"
#include "ui/property_grid_values.h"
#include "ui/wx_text.h"

namespace qvn {

namespace {

// The mask a password item was given (wx masks with its own character).
constexpr char kMaskAttribute[] = "QvnPasswordMask";

// Null for a property that carries no constraint list.
IKwConstraintList* ConstraintsOf(wxPGProperty* p) { return dynamic_cast<IKwConstraintList*>(p); }

}  // namespace

int32_t WxGridItem::GetId() const { return PropertyGridItemId(property_); }

int32_t WxGridItem::GetKind() const {
  wxPGProperty* p = property_;
  if (p->IsCategory()) return p->GetParent() && p->GetParent()->IsRoot() ? kGridRowCategory : kGridRowSubCategory;
  // The first match wins, so the program's own item types are asked before the plain wx classes.
  // Whatever matches nothing counts as text.
  if (dynamic_cast<IKwButtonTextItem*>(p)) return kGridRowTextButton;
  if (dynamic_cast<IKwButtonNumberItem*>(p)) return kGridRowNumberButton;
  if (dynamic_cast<IKwListItem*>(p)) return kGridRowList;
  if (dynamic_cast<IKwComboItem*>(p)) return kGridRowEditableList;
  if (dynamic_cast<wxBoolProperty*>(p)) return kGridRowCheckBox;
  if (dynamic_cast<wxColourProperty*>(p)) return kGridRowColour;
  if (dynamic_cast<wxIntProperty*>(p)) return p->GetEditorClass() == wxPGEditor_SpinCtrl ? kGridRowNumberSpin : kGridRowNumber;
  return kGridRowText;
}

IKwGridItem* WxGridItem::GetParent() const {
  wxPGProperty* parent = property_->GetParent();
  // The grid's root is no item, so a top-level row reports no parent.
  return parent && !parent->IsRoot() ? view_->ItemOf(parent) : nullptr;
}

int32_t WxGridItem::GetChildCount() const { return int32_t(property_->GetChildCount()); }

IKwGridItem* WxGridItem::GetChild(int32_t index) const {
  if (index < 0 || unsigned(index) >= property_->GetChildCount()) return nullptr;
  return view_->ItemOf(property_->Item(unsigned(index)));
}

bool WxGridItem::IsPickOnly() const { return dynamic_cast<IKwListItem*>(property_) != nullptr; }

void WxGridItem::GetValue(IKwWideString& out) const {
  wxString text = GetItemValueText(property_);
  AssignFromWx(out, text);
  WipeWxString(text);  // the value may be a password
}

// The data list has one value per real choice, so wx choices beyond its size are the extra entry:
// with three values and four choices, index 3 goes. SetChoices can reset the property's value, so
// a caller that wants to keep the shown text must read it beforehand.
void WxGridItem::DropExtraEntry() {
  IKwConstraintList* list = ConstraintsOf(property_);
  if (!list) return;
  wxPGChoices choices = property_->GetChoices();
  if (choices.GetCount() <= list->data.size()) return;
  while (choices.GetCount() > list->data.size()) choices.RemoveAt(unsigned(list->data.size()));
  property_->SetChoices(choices);
}

// For pick-only items only: the constraint list is used without a null test, and the callers check
// IsPickOnly first. Among choices with equal text the lowest index wins.
void WxGridItem::ShowInList(const wxString& text) {
  DropExtraEntry();
  IKwConstraintList* list = ConstraintsOf(property_);
  for (size_t i = 0; i < list->data.size(); ++i) {
    if (GetConstraintText(property_, int(i)) == text) return SetSelectedConstraint(property_, int(i));
  }
  // An empty text gets no extra entry; the property is left without a value.
  if (text.empty()) {
    property_->SetValueToUnspecified();
    return;
  }
  wxPGChoices choices = property_->GetChoices();
  // The entry's value equals its index, one past the last real choice: with three constraints it
  // is 3, and setting the value to 3 shows it.
  choices.Add(text, int(list->data.size()));
  property_->SetChoices(choices);
  property_->SetValue(wxVariant(long(list->data.size())));
}

void WxGridItem::SetValue(const char16_t* text) {
  wxString value = ToWxString(text);
  if (IsPickOnly()) {
    ShowInList(value);
  } else {
    SetItemValueText(property_, value);
  }
  // Wiped for the same reason as in GetValue.
  WipeWxString(value);
}

int32_t WxGridItem::GetNumber() const {
  if (dynamic_cast<wxIntProperty*>(property_)) {
    // An item without a value counts as 0.
    return property_->GetValue().IsNull() ? 0 : int32_t(property_->GetValue().GetLong());
  }
  IKwWideString text;
  GetValue(text);
  return _wtoi(text.GetString());
}

void WxGridItem::SetNumber(int32_t value) {
  if (dynamic_cast<wxIntProperty*>(property_)) {
    property_->SetValue(wxVariant(long(value)));
    return;
  }
  std::string digits = std::to_string(value);
  // Digits and the minus sign are ASCII, so widening each char is enough. Going through SetValue
  // lets a pick-only list select the choice with that text.
  SetValue(std::u16string(digits.begin(), digits.end()).c_str());
}

bool WxGridItem::IsChecked() const {
  wxVariant value = property_->GetValue();
  // The type is tested before GetBool, so an item that holds no value or another type counts as
  // unchecked.
  return !value.IsNull() && value.GetType() == "bool" && value.GetBool();
}

void WxGridItem::SetChecked(bool checked) { property_->SetValue(wxVariant(checked)); }

int32_t WxGridItem::GetConstraintCount() const { return qvn::GetConstraintCount(property_); }

GridConstraint WxGridItem::GetConstraint(int32_t index) const {
  return GridConstraint{ToU16String(GetConstraintText(property_, index)), GetConstraintData(property_, index)};
}

void WxGridItem::AddConstraint(const char16_t* text, uint32_t data) {
  if (!IsPickOnly()) return qvn::AddConstraint(property_, ToWxString(text), data);
  // The shown text stays what it was, as new choices come.
  wxString shown = GetItemValueText(property_);
  // The extra entry must go first, so that the new choice directly follows the real ones.
  // ShowInList then searches again: if the text shown as an extra was "B" and "B" is now added, it
  // becomes a real choice.
  DropExtraEntry();
  qvn::AddConstraint(property_, ToWxString(text), data);
  ShowInList(shown);
}

void WxGridItem::RemoveAllConstraints() {
  // Read before the choices go, since a pick-only list is to show the same text afterwards, now as
  // its extra entry.
  wxString shown = GetItemValueText(property_);
  qvn::RemoveAllConstraints(property_);
  if (IsPickOnly()) ShowInList(shown);
}

int32_t WxGridItem::GetCurrentConstraint() const { return GetSelectedConstraint(property_); }

void WxGridItem::SetCurrentConstraint(int32_t index) {
  if (index >= 0 && index < GetConstraintCount()) return SetSelectedConstraint(property_, index);
  // An index out of range, such as -1, clears only the stored selection; the property's value is
  // not touched here.
  if (IKwConstraintList* list = ConstraintsOf(property_)) list->selected = -1;
}

bool WxGridItem::IsReadOnly() const { return property_->HasFlag(wxPG_PROP_READONLY); }

void WxGridItem::SetReadOnly(bool readOnly) {
  // An attached property is changed through its grid, so that the display follows. One without a
  // grid has only its own flag to change. SetHidden and SetExpanded divide the work the same way.
  if (wxPropertyGrid* grid = property_->GetGrid()) {
    grid->SetPropertyReadOnly(property_, readOnly);
  } else {
    property_->ChangeFlag(wxPG_PROP_READONLY, readOnly);
  }
}

bool WxGridItem::IsHidden() const { return property_->HasFlag(wxPG_PROP_HIDDEN); }

void WxGridItem::SetHidden(bool hidden) {
  if (wxPropertyGrid* grid = property_->GetGrid()) {
    // Only the item itself: the children of a hidden category are not shown
    // anyway, and keep flags of their own.
    grid->HideProperty(property_, hidden, wxPG_DONT_RECURSE);
  } else {
    property_->Hide(hidden, wxPG_DONT_RECURSE);
  }
}

char16_t WxGridItem::GetPasswordMask() const {
  wxVariant mask = property_->GetAttribute(kMaskAttribute);
  return mask.IsNull() ? 0 : char16_t(mask.GetLong());
}

void WxGridItem::SetPasswordMask(char16_t mask) {
  property_->SetAttribute(kMaskAttribute, long(mask));
  // Zero turns masking off. Any other character switches it on, and the attribute above lets
  // GetPasswordMask return that same character.
  property_->SetAttribute(wxPG_STRING_PASSWORD, mask != 0);
}

bool WxGridItem::IsExpanded() const { return property_->IsExpanded(); }

void WxGridItem::SetExpanded(bool expanded) {
  wxPropertyGrid* grid = property_->GetGrid();
  if (!grid) return property_->SetExpanded(expanded);
  if (expanded) {
    grid->Expand(property_);
  } else {
    grid->Collapse(property_);
  }
}

IKwGridItem* WxGridView::FindItem(int32_t id) const {
  if (!grid_) return nullptr;
  // Items are named by their id; the grid's iterator would pass over the
  // children of a hidden category.
  wxPGProperty* property = grid_->GetPropertyByName(wxString::Format("%d", int(id)));
  // A property whose name is not its id can still be found by the second search. No match gives
  // null.
  return ItemOf(property ? property : FindPropertyGridItem(grid_, id));
}

IKwGridItem* WxGridView::ItemOf(wxPGProperty* property) const {
  if (!property) return nullptr;
  // The map owns the wrappers, so callers hold borrowed pointers that last until Forget or the end
  // of the view. The map is mutable because lookups are const yet may add an entry.
  auto& item = items_[property];
  if (!item) item = std::make_unique<WxGridItem>(const_cast<WxGridView*>(this), property);
  return item.get();
}

wxPGProperty* BuildWxGrid(wxPropertyGrid* grid, const GridRow* rows, int32_t count, bool withCatalogue) {
  std::vector<PropertyGridRow> table;
  for (int32_t i = 0; i < count; ++i) table.push_back(PropertyGridRow{rows[i].kind, rows[i].id});
  PropertyGridCallback callback = nullptr;
  if (withCatalogue) {
    callback = [](wxPGProperty* property, int id) {
      // This view lives for one call and takes its wrappers with it, so the initialiser must not
      // keep the item pointer. A null property yields a null item.
      WxGridView view(property ? property->GetGrid() : nullptr);
      InitPropertyGridItem(view.ItemOf(property), id);
    };
  }
  return BuildPropertyGrid(grid, table.data(), int(table.size()), callback);
}

wxPropertyGrid* CreateEditorGrid(wxWindow* parent, int id) {
  // The parent window owns the grid and destroys it with its other children.
  return new wxPropertyGrid(parent, id, wxDefaultPosition, wxDefaultSize,
                            wxPG_DEFAULT_STYLE | wxBORDER_NONE | wxTAB_TRAVERSAL);
}

}  // namespace qvn
