/*
 * Carries values between grid items and XML attributes, with the item's text or its selected
 * constraint as the middle step. A drop-down keeps its texts in wx's choices and its data words in
 * a parallel vector, and one index must fit both, so constraints are added and removed only
 * through the functions here. Pick-only lists hold that index as their value, while editable lists
 * hold text and remember the chosen index beside it. The two exchange functions are built on the
 * rest: their save flag gives the direction, false filling the item and true writing the element.
 */
#include "ui/property_grid_values.h"

#include <wx/propgrid/propgrid.h>

#include "foundation/xml_node.h"
#include "platform/string_compare.h"
#include "platform/wide_to_int.h"
#include "ui/property_grid_items.h"
#include "ui/wx_text.h"

namespace qvn {
namespace {

// A cast across to the second base class: null for a null item and for items that are not
// drop-downs, which is how the functions below tell them apart.
IKwConstraintList* ListOf(wxPGProperty* item) { return dynamic_cast<IKwConstraintList*>(item); }
const IKwConstraintList* ListOf(const wxPGProperty* item) { return dynamic_cast<const IKwConstraintList*>(item); }

bool IsPickOnly(const wxPGProperty* item) { return dynamic_cast<const IKwListItem*>(item) != nullptr; }

}  // namespace

wxString GetItemValueText(const wxPGProperty* item) {
  if (!item || item->IsValueUnspecified()) return wxEmptyString;
  return item->GetValueAsString(wxPG_FULL_VALUE);  // not the masked form of a password
}

// The branches follow how each kind stores its value. A pick-only list ignores a text it does not
// offer, and an empty text that matches no choice leaves it with nothing picked.
void SetItemValueText(wxPGProperty* item, const wxString& text) {
  if (!item) return;
  if (IsPickOnly(item)) {
    const wxPGChoices& choices = item->GetChoices();
    for (unsigned i = 0; i < choices.GetCount(); ++i) {
      if (choices.GetLabel(i) == text) return SetSelectedConstraint(item, static_cast<int>(i));
    }
    if (text.empty()) item->SetValueToUnspecified();
    return;
  }
  if (dynamic_cast<wxIntProperty*>(item)) {
    std::u16string units = ToU16String(text);
    // Number items take the leading digits, so "12ab" gives 12 and a text without a number gives
    // 0.
    item->SetValue(wxVariant(static_cast<long>(_wtoi(units.c_str()))));
    return;
  }
  // New text cancels the remembered choice; from here on the text alone decides which constraint
  // is current.
  if (IKwConstraintList* list = ListOf(item)) list->selected = -1;
  item->SetValueFromString(text, wxPG_FULL_VALUE);
}

void AddConstraint(wxPGProperty* item, const wxString& text, uint32_t data) {
  IKwConstraintList* list = ListOf(item);
  if (!list) return;
  bool hadNone = list->data.empty();
  // The choice's value is its index: data words may repeat.
  wxPGChoices choices = item->GetChoices();
  // The size is read before the push, so it is the new entry's index. Adding "A" and "B", both
  // with data 5, gives the choice values 0 and 1 and the data words 5, 5.
  choices.Add(text, static_cast<int>(list->data.size()));
  list->data.push_back(data);
  item->SetChoices(choices);
  // The first choice of a pick-only list must not count as picked just because it has been added.
  if (hadNone && IsPickOnly(item)) item->SetValueToUnspecified();
}

void RemoveAllConstraints(wxPGProperty* item) {
  IKwConstraintList* list = ListOf(item);
  if (!list) return;
  list->data.clear();
  list->selected = -1;
  item->SetChoices(wxPGChoices());
  if (IsPickOnly(item)) item->SetValueToUnspecified();
}

int GetConstraintCount(const wxPGProperty* item) {
  const IKwConstraintList* list = ListOf(item);
  return list ? static_cast<int>(list->data.size()) : 0;
}

wxString GetConstraintText(const wxPGProperty* item, int index) {
  // The count is 0 for a null item or one that is no drop-down, so this check also covers those.
  if (index < 0 || index >= GetConstraintCount(item)) return wxEmptyString;
  return item->GetChoices().GetLabel(static_cast<unsigned>(index));
}

uint32_t GetConstraintData(const wxPGProperty* item, int index) {
  if (index < 0 || index >= GetConstraintCount(item)) return 0;
  return ListOf(item)->data[static_cast<size_t>(index)];
}

// The remembered index matters when texts repeat: with "A" (data 1) and "A" (data 2) and index 1
// made current, the text alone would lead back to index 0. Once the user types something else, the
// remembered text no longer equals the value and the search by text takes over.
int GetSelectedConstraint(const wxPGProperty* item) {
  const IKwConstraintList* list = ListOf(item);
  if (!list || list->data.empty() || item->IsValueUnspecified()) return -1;
  if (IsPickOnly(item)) {
    int index = item->GetChoiceSelection();
    return index >= 0 && index < static_cast<int>(list->data.size()) ? index : -1;
  }
  // An editable list: the choice made current, while its text is the value;
  // else the first choice with the value's text.
  wxString value = item->GetValueAsString();
  if (list->selected >= 0 && GetConstraintText(item, list->selected) == value) return list->selected;
  for (int i = 0; i < static_cast<int>(list->data.size()); ++i) {
    if (GetConstraintText(item, i) == value) return i;
  }
  return -1;
}

void SetSelectedConstraint(wxPGProperty* item, int index) {
  IKwConstraintList* list = ListOf(item);
  if (!list || index < 0 || index >= static_cast<int>(list->data.size())) return;
  list->selected = index;
  if (IsPickOnly(item)) {
    // A pick-only list takes the index as its value, which works because AddConstraint made each
    // choice's value its index.
    item->SetValue(wxVariant(static_cast<long>(index)));
  } else {
    item->SetValue(wxVariant(GetConstraintText(item, index)));
  }
}

void SelectConstraintByData(uint32_t data, wxPGProperty* item) {
  if (!item) return;
  int count = GetConstraintCount(item);
  if (count == 0) {
    // This also covers items that are no drop-downs: a text item becomes empty and a number item
    // becomes 0.
    SetItemValueText(item, wxEmptyString);
    return;
  }
  // Starting at 0 makes the first constraint the fallback: with data words 3 and 7, asking for 7
  // selects index 1 and asking for 9 selects index 0.
  int found = 0;
  for (int i = 0; i < count; ++i) {
    if (GetConstraintData(item, i) == data) {
      found = i;
      break;
    }
  }
  SetSelectedConstraint(item, found);
}

bool SelectConstraintByTextAndData(wxPGProperty* item, const wxString& text, uint32_t data) {
  int count = GetConstraintCount(item);
  for (int i = 0; i < count; ++i) {
    if (GetConstraintText(item, i) == text && GetConstraintData(item, i) == data) {
      SetSelectedConstraint(item, i);
      return true;
    }
  }
  return false;
}

uint32_t GetSelectedConstraintData(const wxPGProperty* item) {
  if (!item) return 0;
  int selected = GetSelectedConstraint(item);
  // GetSelectedConstraint compares exactly, so a typed "auto" misses a choice "Auto" there and is
  // found by the search below.
  if (selected >= 0) return GetConstraintData(item, selected);
  std::u16string value = ToU16String(GetItemValueText(item));
  int count = GetConstraintCount(item);
  for (int i = 0; i < count; ++i) {
    if (lstrcmpiW(ToU16String(GetConstraintText(item, i)).c_str(), value.c_str()) == 0) {
      return GetConstraintData(item, i);
    }
  }
  return 0;
}

void ExchangeTypeConstraint(wxPGProperty* item, IKwXmlNode* element, bool save) {
  if (!item) return;
  if (!save) {
    SelectConstraintByData(element ? static_cast<uint32_t>(element->GetTypeAttribute()) : 0, item);
    return;
  }
  if (!element) return;
  // An item without constraints is saved as type 0, whatever its text.
  element->SetTypeAttribute(GetConstraintCount(item) ? GetSelectedConstraintData(item) : 0);
}

void ExchangeItemAttribute(const char16_t* defaultText, wxPGProperty* item, IKwXmlNode* element,
                           const char16_t* attribute, bool save, bool optional) {
  if (!item) return;
  if (!save) {
    const char16_t* value = defaultText;
    if (element) {
      const IKwXmlAttribute* found = static_cast<const IKwXmlNode*>(element)->FindAttribute(attribute);
      if (found) {
        // A null value and an empty one count alike here. With the default "22" and an empty
        // attribute, the item shows "22" if optional is set and nothing if it is not.
        bool empty = !found->value || !*found->value;
        // An attribute without a value reads as the empty text.
        value = optional && empty ? defaultText : (found->value ? found->value : u"");
      }
    }
    SetItemValueText(item, ToWxString(value));
    return;
  }
  if (!element) return;
  std::u16string value = ToU16String(GetItemValueText(item));
  // The match is exact: with the default "22", a value of "22" is stored as an attribute without a
  // value, which a load with optional set turns back into "22", while "022" is written out.
  if (optional && defaultText && value == defaultText) {
    element->SetAttribute(attribute, nullptr);
    return;
  }
  element->SetAttribute(attribute, value.c_str());
}

}  // namespace qvn
