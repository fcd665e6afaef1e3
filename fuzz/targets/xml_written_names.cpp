// An element name and an attribute name of any UTF-16 units (the first
// byte says where the input splits into the two), in a tree built in
// memory as the settings code builds one: the writer either refuses the
// tree, with ERROR_INVALID_DATA, or writes it so that it reads back as the
// same tree. A name it lets through can never read back as another one or
// move the elements around it.

#include <cstdint>
#include <string>

#include "foundation/wide_text.h"
#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/wide_input.h"
#include "fuzz/support/xml_tree_picture.h"
#include "platform/win_error.h"

using namespace qvn;

namespace {

// R { Before, <element attribute="v"> { Inner(k="2") }, After }
IKwXmlNode* TreeWith(const std::u16string& element, const std::u16string& attribute) {
  IKwXmlNode* root = new IKwXmlNode(u"R");
  IKwXmlNode* before = root->PrependChild(u"Before");
  auto* odd = new IKwXmlNode(element.c_str());
  before->nextSibling = odd;
  auto* attr = new IKwXmlAttribute;
  attr->name = DuplicateWideString(attribute.c_str());
  attr->value = DuplicateWideString(u"v");
  odd->firstAttribute = attr;
  odd->PrependChild(u"Inner")->SetAttribute(u"k", u"2");
  odd->nextSibling = new IKwXmlNode(u"After");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  IKwWideString input;
  fuzz::AssignUnits(input, data + 1, size - 1);
  const std::u16string units(input.buffer ? input.buffer : u"", size_t(input.length));
  const size_t split = units.empty() ? 0 : data[0] % (units.size() + 1);
  IKwXmlNode* tree = TreeWith(units.substr(0, split), units.substr(split));

  IKwByteStringSink sink;
  SetLastError(0);
  if (WriteXmlDocument(sink, tree) == 1) {
    IKwXmlNode* back = nullptr;
    ParseXmlDocument(back, sink.bytes());
    FUZZ_CHECK(fuzz::XmlTreePicture(back) == fuzz::XmlTreePicture(tree));
    FreeXmlDocument(back);
  } else {
    FUZZ_CHECK(GetLastError() == ERROR_INVALID_DATA);
  }
  FreeXmlDocument(tree);
  return 0;
}
