/*
 * Builds, searches and frees a tree in which each element owns its name, its attributes, its
 * children and the siblings after it. FindPath walks or extends the tree one path segment at a
 * time. Values are kept as text: the typed getters look an attribute up and parse it on each call,
 * and the typed setters format a number or flag and hand it to SetAttribute.
 */
#include "foundation/xml_node.h"

#include <cstdio>

#include "foundation/wide_string.h"
#include "foundation/wide_text.h"
#include "platform/code_page.h"
#include "platform/string_compare.h"
#include "platform/wide_to_int.h"

namespace qvn {
namespace {

char16_t* CopyUnits(const char16_t* text, int32_t n) {
  auto* copy = new char16_t[static_cast<size_t>(n) + 1];
  for (int32_t i = 0; i < n; ++i) copy[i] = text[i];
  copy[n] = 0;
  return copy;
}

bool NameIs(const char16_t* name, const char16_t* segment, int32_t n) {
  if (!name) return n == 0;
  int32_t i = 0;
  for (; i < n; ++i) {
    if (name[i] != segment[i]) return false;
  }
  // A longer name must not match: "Ports" agrees with the segment "Port" for 4 units, then has an
  // "s" where the name should end.
  return name[i] == 0;
}

void SetFormatted(IKwXmlNode& node, const char16_t* attrName, const char* format, long long value) {
  // A 64-bit number takes at most 20 characters, all ASCII, so both arrays hold it and the cast
  // below widens it unchanged.
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  char16_t wide[32];
  int i = 0;
  for (; text[i]; ++i) wide[i] = static_cast<char16_t>(text[i]);
  wide[i] = 0;
  node.SetAttribute(attrName, wide);
}

}  // namespace

IKwXmlNode::IKwXmlNode(const char16_t* elementName) : name(DuplicateWideString(elementName)) {}

IKwXmlNode::~IKwXmlNode() {
  RemoveAllAttributes();
  FreeWideText(name);
  name = nullptr;
  // Flatten the rest of the tree into one chain and delete it node by node:
  // each node's children are spliced in right after it, so every node is
  // deleted with no links left and no destructor ever recurses.
  IKwXmlNode* node = firstChild;
  if (node) {
    IKwXmlNode* last = node;
    while (last->nextSibling) last = last->nextSibling;
    // The element's own siblings go behind its children: with children B and C and sibling D, the
    // chain is B, C, D.
    last->nextSibling = nextSibling;
  } else {
    node = nextSibling;
  }
  firstChild = nullptr;
  nextSibling = nullptr;
  while (node) {
    if (node->firstChild) {
      IKwXmlNode* last = node->firstChild;
      while (last->nextSibling) last = last->nextSibling;
      last->nextSibling = node->nextSibling;
      node->nextSibling = node->firstChild;
      node->firstChild = nullptr;
    }
    IKwXmlNode* next = node->nextSibling;
    // Without this the node's destructor would delete the rest of the chain, which next still
    // points to.
    node->nextSibling = nullptr;
    delete node;
    node = next;
  }
}

IKwXmlNode* IKwXmlNode::CreateFromSegment(int32_t n, const char16_t* text) {
  auto* node = new IKwXmlNode(nullptr);
  if (!text) return node;
  if (n < 1) {
    n = 0;
    while (text[n] && text[n] != u'/') ++n;
  }
  node->name = CopyUnits(text, n);
  return node;
}

void IKwXmlNode::RemoveAllAttributes() {
  IKwXmlAttribute* attr = firstAttribute;
  firstAttribute = nullptr;
  while (attr) {
    IKwXmlAttribute* next = attr->next;
    FreeWideText(attr->name);
    FreeWideText(attr->value);
    delete attr;
    attr = next;
  }
}

void IKwXmlNode::DeleteChildren() {
  delete firstChild;
  firstChild = nullptr;
}

IKwXmlNode* IKwXmlNode::PrependChild(const char16_t* childName) {
  auto* child = new IKwXmlNode(childName);
  child->nextSibling = firstChild;
  firstChild = child;
  return child;
}

IKwXmlNode* IKwXmlNode::AppendChild() {
  auto* child = new IKwXmlNode(u"Port");
  if (!firstChild) {
    firstChild = child;
  } else {
    IKwXmlNode* last = firstChild;
    while (last->nextSibling) last = last->nextSibling;
    last->nextSibling = child;
  }
  return child;
}

// Each round matches one segment and moves on to the children of the match. For "a/b" with create
// under a childless parent, the first round makes a, the second makes b inside it, and b is
// returned.
IKwXmlNode* IKwXmlNode::FindPath(IKwXmlNode* first, const char16_t* path, IKwXmlNode* parent, bool create) {
  if (!path) return nullptr;
  const char16_t* p = path;
  while (*p == u'/') ++p;
  if (!*p) return nullptr;  // a path without a segment names no element
  IKwXmlNode* node = first;
  for (;;) {
    int32_t n = 0;
    while (p[n] && p[n] != u'/') ++n;
    if (!node) {
      // Search the parent's children; without a parent there is nowhere to
      // look and nothing to attach a new element to.
      if (!parent) return nullptr;
      // Giving the parent a first child here keeps node set, so the search below visits at least
      // one element and last is set whenever nothing matches.
      if (!parent->firstChild) {
        if (!create) return nullptr;
        parent->firstChild = new IKwXmlNode(nullptr);
        parent->firstChild->name = CopyUnits(p, n);
      }
      node = parent->firstChild;
    }
    IKwXmlNode* match = nullptr;
    IKwXmlNode* last = nullptr;
    for (IKwXmlNode* it = node; it; it = it->nextSibling) {
      if (NameIs(it->name, p, n)) {
        match = it;
        break;
      }
      last = it;
    }
    if (!match) {
      if (!create) return nullptr;
      match = new IKwXmlNode(nullptr);
      match->name = CopyUnits(p, n);
      last->nextSibling = match;
    }
    // Repeated and trailing slashes add no segments: "a//b/" names a, then b.
    p += n;
    while (*p == u'/') ++p;
    if (!*p) return match;
    parent = match;
    node = match->firstChild;
  }
}

const IKwXmlAttribute* IKwXmlNode::FindAttribute(const char16_t* attrName) const {
  if (!attrName) return nullptr;
  for (const IKwXmlAttribute* a = firstAttribute; a; a = a->next) {
    if (a->name && lstrcmpW(a->name, attrName) == 0) return a;
  }
  return nullptr;
}

IKwXmlAttribute* IKwXmlNode::FindAttribute(const char16_t* attrName, bool create) {
  if (!attrName) return nullptr;
  IKwXmlAttribute* last = nullptr;
  for (IKwXmlAttribute* a = firstAttribute; a; a = a->next) {
    if (a->name && lstrcmpW(a->name, attrName) == 0) return a;
    // Keeps the end of the chain, so a created attribute goes last.
    last = a;
  }
  if (!create) return nullptr;
  auto* attr = new IKwXmlAttribute;
  attr->name = DuplicateWideString(attrName);
  if (last)
    last->next = attr;
  else
    firstAttribute = attr;
  return attr;
}

const char16_t* IKwXmlNode::GetAttribute(const char16_t* attrName, const char16_t* defaultValue) const {
  const IKwXmlAttribute* a = FindAttribute(attrName);
  return a ? a->value : defaultValue;
}

void IKwXmlNode::SetAttribute(const char16_t* attrName, const char16_t* text) {
  IKwXmlAttribute* a = FindAttribute(attrName, true);
  if (!a) return;
  char16_t* copy = DuplicateWideString(text);  // before freeing: text may be the old value
  FreeWideText(a->value);
  a->value = copy;
}

int32_t IKwXmlNode::GetIntAttribute(const char16_t* attrName, int32_t defaultValue) const {
  const IKwXmlAttribute* a = FindAttribute(attrName);
  if (!a || !a->value || !a->value[0]) return defaultValue;
  int32_t value = _wtoi(a->value);
  // A result of 0 can mean "0" or no number at all, so it counts only when the text is all digits;
  // "abc" and "-0" give the default.
  if (value != 0) return value;
  return IsAllDigits(a->value) ? 0 : defaultValue;
}

void IKwXmlNode::SetIntAttribute(const char16_t* attrName, int32_t value) {
  SetFormatted(*this, attrName, "%lld", value);
}

int32_t IKwXmlNode::GetTypeAttribute() const { return GetIntAttribute(u"Type", 0); }

// The unsigned value is widened to long long, so 4294967295 is written with those digits and not
// as -1.
void IKwXmlNode::SetTypeAttribute(uint32_t value) { SetFormatted(*this, u"Type", "%lld", value); }

bool IKwXmlNode::GetBoolAttribute(const char16_t* attrName, bool defaultValue) const {
  const IKwXmlAttribute* a = FindAttribute(attrName);
  // Only a missing or empty value gives the default; "abc" reads as 0 and gives false.
  if (!a || !a->value || !a->value[0]) return defaultValue;
  return _wtoi(a->value) != 0;
}

void IKwXmlNode::SetBoolAttribute(const char16_t* attrName, bool flag) {
  SetAttribute(attrName, flag ? u"1" : u"0");
}

bool IKwXmlNode::GetRectAttribute(IKwRect& rect) const {
  // Emptied first and filled only after all four fields have parsed, so an early return leaves no
  // partial rectangle.
  rect = IKwRect{};
  const IKwXmlAttribute* a = FindAttribute(u"WindowRect");
  if (!a || !a->value) return false;
  int32_t fields[4];
  const char16_t* p = a->value;
  for (int i = 0; i < 4; ++i) {
    while (*p == u' ' || *p == u'\t') ++p;
    // The fourth field may end at another comma, and what follows is ignored: "1,2,30,40,5" gives
    // 1, 2, 30 and 40.
    const char16_t* end = p;
    while (*end && *end != u',') ++end;
    if (!*end && i < 3) return false;  // fewer than four fields
    IKwWideString field;
    field.AppendChars(p, static_cast<int32_t>(end - p));
    fields[i] = _wtol(field.GetString());
    if (fields[i] == 0 && !IsAllDigits(field.GetString())) return false;
    p = *end ? end + 1 : end;
  }
  rect = IKwRect{fields[0], fields[1], fields[2], fields[3]};
  // A rectangle such as 10,20,10,50 is stored but has no width, so the result is false.
  return rect.right > rect.left && rect.bottom > rect.top;
}

void IKwXmlNode::SetRectAttribute(const IKwRect& rect) {
  char text[64];
  // Four numbers of at most 11 characters, three commas and the terminator take 48 of the 64
  // bytes.
  std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", static_cast<long>(rect.left), static_cast<long>(rect.top),
                static_cast<long>(rect.right), static_cast<long>(rect.bottom));
  IKwWideString wide;
  wide.AssignMultiByteString(text, CP_UTF8);
  SetAttribute(u"WindowRect", wide.GetString());
}

void FreeXmlDocument(IKwXmlNode*& document) {
  // Deleting the first element also frees its siblings; an empty document is allowed.
  delete document;
  document = nullptr;
}

}  // namespace qvn
