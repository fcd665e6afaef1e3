/*
 * Appends one record per element, '<' with depth and name, then '=' with name and value per
 * attribute.
 */
#include "fuzz/support/xml_tree_picture.h"

namespace qvn::fuzz {

std::u16string XmlTreePicture(const IKwXmlNode* document) {
  std::u16string out;
  // Low unit first: 0x12345 becomes 0x2345, 0x0001; bits above 32 are dropped.
  auto number = [&out](size_t n) {
    out += char16_t(n & 0xffff);
    out += char16_t((n >> 16) & 0xffff);
  };
  auto text = [&](const char16_t* t) {
    std::u16string s = t ? t : u"";
    number(s.size());
    out += s;
  };
  EveryXmlNode(document, [&](const IKwXmlNode* node, int depth) {
    out += u'<';
    number(size_t(depth));
    text(node->name);
    for (const IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
      out += u'=';
      text(a->name);
      text(a->value);
    }
  });
  return out;
}

}  // namespace qvn::fuzz
