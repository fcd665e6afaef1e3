#pragma once
// Helpers that the owners of the property grids use to move values between
// grid items and the attributes of profile and options elements: choices
// picked by their data word, the data of the current choice, and an item's
// text exchanged with a named attribute.

#include <cstdint>

#include "app/model/grid_item.h"
#include "foundation/xml_node.h"

namespace qvn {

// Makes the first choice whose data equals data current (the first choice
// when none does) and sets the value text to it; an item without choices
// gets the empty text. Nothing for a missing item.
void SelectConstraintByData(uint32_t data, IKwGridItem* item);

// Makes the first choice with exactly this text and data current and sets
// the value text; false, the item unchanged, when none matches.
bool SelectConstraintByTextAndData(IKwGridItem* item, const char16_t* text, uint32_t data);

// The data of the current choice; with none current, of the first choice
// whose text equals the value text ignoring case; 0 when there is neither,
// and for a missing item.
uint32_t GetSelectedConstraintData(IKwGridItem* item);

// The child element of parent with that name, appended when create asks
// for it and it is missing; none without a parent. The exchanges pass
// create on save only, so that loading never adds elements.
IKwXmlNode* ExchangeChild(IKwXmlNode* parent, const char16_t* name, bool create);

// Load: the choice whose data is the element's "Type" (0 without an
// element). Save: the selected data as "Type"; nothing without an element.
void ExchangeTypeConstraint(IKwGridItem* item, IKwXmlNode* element, bool save);

// Load: the item's value becomes the attribute's text, or defaultText when
// there is no element or no such attribute (with optional, also when the
// attribute is empty). Save: the attribute becomes the item's text; with
// optional, a default and the value equal to it, the attribute is kept
// without a value so that the file does not repeat the default. Nothing
// without an item, nor on save without an element.
void ExchangeItemAttribute(const char16_t* defaultText, IKwGridItem* item, IKwXmlNode* element,
                           const char16_t* name, bool save, bool optional);

}  // namespace qvn
