#pragma once
// The shape of an XML tree as one text, for targets that compare a tree
// with the one its written form reads back as.

#include <string>
#include <utility>
#include <vector>

#include "foundation/xml_node.h"

namespace qvn::fuzz {

// Visits every element of the document in document order with its depth
// (no recursion: the tree may be very deep).
template <typename Visit>
void EveryXmlNode(const IKwXmlNode* document, Visit visit) {
  std::vector<std::pair<const IKwXmlNode*, int>> pending;
  if (document) pending.push_back({document, 0});
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (node->nextSibling) pending.push_back({node->nextSibling, depth});
    if (node->firstChild) pending.push_back({node->firstChild, depth + 1});
    visit(node, depth);
  }
}

// Each element's depth, name and attributes in document order, every text
// with its length so no text can pass for another. An attribute without a
// value pictures like one with an empty value: the file has one form for
// both.
std::u16string XmlTreePicture(const IKwXmlNode* document);

}  // namespace qvn::fuzz
