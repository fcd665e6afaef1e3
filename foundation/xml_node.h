#pragma once
// IKwXmlNode: one element of the in-memory XML tree that every settings
// file and profile is read into. Elements hold a name, attributes, a chain
// of children and the link to the next sibling; there is no text content.
//
// A document is the pointer to its first top-level element (empty pointer:
// empty document). Deleting an element deletes its whole subtree and every
// sibling after it, so only whole chains are deleted: a document with
// FreeXmlDocument, or all children of an element with DeleteChildren.
// Deletion walks the tree without recursion, so no nesting depth can
// exhaust the stack.
//
// Attribute look-ups compare names exactly and act on the first attribute
// of a name; attributes keep the order in which they were read or created.

#include <cstdint>

namespace qvn {

struct IKwXmlAttribute {
  char16_t* name = nullptr;
  char16_t* value = nullptr;  // empty pointer: the attribute has no value
  IKwXmlAttribute* next = nullptr;
};

struct IKwRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct IKwXmlNode {
  char16_t* name = nullptr;
  IKwXmlNode* firstChild = nullptr;
  IKwXmlNode* nextSibling = nullptr;
  IKwXmlAttribute* firstAttribute = nullptr;

  explicit IKwXmlNode(const char16_t* elementName);
  ~IKwXmlNode();
  IKwXmlNode(const IKwXmlNode&) = delete;
  IKwXmlNode& operator=(const IKwXmlNode&) = delete;

  // A new element named by the first n units of text; n < 1 means up to the
  // first "/" (the whole text when there is none).
  static IKwXmlNode* CreateFromSegment(int32_t n, const char16_t* text);

  void RemoveAllAttributes();
  void DeleteChildren();
  // A new element with that name before the existing children.
  IKwXmlNode* PrependChild(const char16_t* childName);
  // A new element "Port" after the last child.
  IKwXmlNode* AppendChild();

  // Finds the element that a "/"-separated path names, starting at first
  // and its siblings, or at parent's children when first is empty. With
  // create, missing elements are appended at the end of their chains.
  // Empty when an element is missing (without create), when there is
  // neither a first element nor a parent, or for an empty-pointer path.
  static IKwXmlNode* FindPath(IKwXmlNode* first, const char16_t* path, IKwXmlNode* parent, bool create);

  IKwXmlAttribute* FindAttribute(const char16_t* attrName, bool create);
  // The value (an empty pointer for an attribute without a value), or
  // defaultValue when no attribute has the name.
  const char16_t* GetAttribute(const char16_t* attrName, const char16_t* defaultValue) const;
  void SetAttribute(const char16_t* attrName, const char16_t* text);

  int32_t GetIntAttribute(const char16_t* attrName, int32_t defaultValue) const;
  void SetIntAttribute(const char16_t* attrName, int32_t value);
  int32_t GetTypeAttribute() const;
  void SetTypeAttribute(uint32_t value);
  bool GetBoolAttribute(const char16_t* attrName, bool defaultValue) const;
  void SetBoolAttribute(const char16_t* attrName, bool flag);
  // "WindowRect": four integers joined by ",". False, with the rectangle
  // emptied, when the attribute is missing or malformed; otherwise true
  // when the rectangle is not empty.
  bool GetRectAttribute(IKwRect& rect) const;
  void SetRectAttribute(const IKwRect& rect);

  const IKwXmlAttribute* FindAttribute(const char16_t* attrName) const;
};


// Deletes a whole document and empties the pointer.
void FreeXmlDocument(IKwXmlNode*& document);

}  // namespace qvn
