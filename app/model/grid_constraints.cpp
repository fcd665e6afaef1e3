/*
 * Moves values between grid items and XML elements, with the save flag choosing the direction.
 * Types travel as the data word of a choice, so the file does not depend on the choice's caption,
 * while other attributes travel as text. The selection helpers set both the current index and the
 * value text, because neither follows from the other.
 */
#include "app/model/grid_constraints.h"

#include <string>

#include "platform/string_compare.h"

namespace qvn {

void SelectConstraintByData(uint32_t data, IKwGridItem* item) {
  if (!item) return;
  int32_t count = item->GetConstraintCount();
  // Index 0 is the fallback when no data matches; -1 marks an empty list and leads to the empty
  // text below.
  int32_t chosen = count > 0 ? 0 : -1;
  for (int32_t i = 0; i < count; ++i) {
    if (item->GetConstraint(i).data == data) {
      chosen = i;
      break;
    }
  }
  item->SetCurrentConstraint(chosen);
  item->SetValue(chosen >= 0 ? item->GetConstraint(chosen).text.c_str() : u"");
}

bool SelectConstraintByTextAndData(IKwGridItem* item, const char16_t* text, uint32_t data) {
  if (!item) return false;
  std::u16string wanted = text ? text : u"";
  for (int32_t i = 0, n = item->GetConstraintCount(); i < n; ++i) {
    GridConstraint c = item->GetConstraint(i);
    if (c.data == data && c.text == wanted) {
      item->SetCurrentConstraint(i);
      item->SetValue(c.text.c_str());
      return true;
    }
  }
  return false;
}

uint32_t GetSelectedConstraintData(IKwGridItem* item) {
  if (!item) return 0;
  int32_t current = item->GetCurrentConstraint();
  if (current >= 0 && current < item->GetConstraintCount()) return item->GetConstraint(current).data;
  // Reached when no valid index is current, for example after text was typed into an editable
  // list.
  std::u16string value = item->ValueText();
  for (int32_t i = 0, n = item->GetConstraintCount(); i < n; ++i) {
    GridConstraint c = item->GetConstraint(i);
    if (lstrcmpiW(c.text.c_str(), value.c_str()) == 0) return c.data;
  }
  return 0;
}

IKwXmlNode* ExchangeChild(IKwXmlNode* parent, const char16_t* name, bool create) {
  return IKwXmlNode::FindPath(nullptr, name, parent, create);  // none for no parent
}

void ExchangeTypeConstraint(IKwGridItem* item, IKwXmlNode* element, bool save) {
  if (!item) return;
  if (!save) {
    SelectConstraintByData(uint32_t(element ? element->GetTypeAttribute() : 0), item);
    return;
  }
  if (element) element->SetTypeAttribute(GetSelectedConstraintData(item));
}

void ExchangeItemAttribute(const char16_t* defaultText, IKwGridItem* item, IKwXmlNode* element,
                           const char16_t* name, bool save, bool optional) {
  if (!item) return;
  const char16_t* fallback = defaultText ? defaultText : u"";
  if (!save) {
    const IKwXmlAttribute* attr = element ? static_cast<const IKwXmlNode*>(element)->FindAttribute(name) : nullptr;
    bool empty = !attr || !attr->value || !attr->value[0];
    // With the default "22" and an attribute that is present but empty, an optional item shows
    // "22" and any other item shows the empty text.
    if (!attr || (optional && empty)) {
      item->SetValue(fallback);
    } else {
      item->SetValue(attr->value ? attr->value : u"");
    }
    return;
  }
  if (!element) return;
  IKwWideString value;
  item->GetValue(value);
  // The comparison is exact. A value "22" equal to its default is saved without a value, and an
  // optional load turns that back into "22". Without a default text, the value is written even
  // when it is empty.
  if (optional && defaultText && std::u16string_view(value.GetString()) == defaultText) {
    element->SetAttribute(name, nullptr);
    return;
  }
  element->SetAttribute(name, value.GetString());
}

}  // namespace qvn
