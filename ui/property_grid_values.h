#pragma once
// Moving values between property-grid items and the XML elements of
// profiles and options: an item's value text, its constraints (the choices
// of a drop-down item, each a text with a 32-bit data word), and the
// exchange of a value with an element's attribute or its "Type".
// Every function does nothing (or gives 0 / false) for a missing item.

#include <cstdint>

#include <wx/string.h>

class wxPGProperty;

namespace qvn {

struct IKwXmlNode;

// The value as text, and setting it from text (a number item reads the text
// as _wtoi does; a drop-down list takes only one of its choices' texts).
wxString GetItemValueText(const wxPGProperty* item);
void SetItemValueText(wxPGProperty* item, const wxString& text);

// Constraints of drop-down items (kinds 6 and 7); other items have none.
void AddConstraint(wxPGProperty* item, const wxString& text, uint32_t data);
void RemoveAllConstraints(wxPGProperty* item);
int GetConstraintCount(const wxPGProperty* item);
wxString GetConstraintText(const wxPGProperty* item, int index);
uint32_t GetConstraintData(const wxPGProperty* item, int index);
// The current constraint's index; negative when none is current.
int GetSelectedConstraint(const wxPGProperty* item);
// Makes the constraint current and the item's value its text.
void SetSelectedConstraint(wxPGProperty* item, int index);

// The first constraint with that data (the first constraint when none has
// it) becomes current; an item without constraints gets the empty text.
void SelectConstraintByData(uint32_t data, wxPGProperty* item);
// The first constraint whose text equals text exactly and whose data equals
// data becomes current (true); false, item unchanged, when none does.
bool SelectConstraintByTextAndData(wxPGProperty* item, const wxString& text, uint32_t data);
// The current constraint's data; without one, the data of the first
// constraint whose text equals the value text ignoring case; 0 when none
// does.
uint32_t GetSelectedConstraintData(const wxPGProperty* item);

// load: SelectConstraintByData with the element's "Type" (0 without element
// or attribute). save: the selected data becomes the element's "Type";
// nothing without an element.
void ExchangeTypeConstraint(wxPGProperty* item, IKwXmlNode* element, bool save);

// load: the attribute's value, or the default when the element or the
// attribute is missing (with optional also when it is present but empty).
// save: the value text goes to the attribute; with optional set, a default
// given and the value equal to it, the attribute is kept without a value,
// so the file does not repeat the default. Nothing is saved without an
// element.
void ExchangeItemAttribute(const char16_t* defaultText, wxPGProperty* item, IKwXmlNode* element,
                           const char16_t* attribute, bool save, bool optional);

}  // namespace qvn
