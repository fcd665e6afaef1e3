// The XML reader on any bytes (profiles, settings files, hand-edited or
// damaged): it keeps what it can read and never fails. The writer takes
// every tree it read (it refuses only names the reader never gives), and
// the tree comes back through the writer and a second read as the same tree
// (the same elements, names and attribute values in the same order; an
// attribute without a value comes back with an empty one, the one form the
// file has for both), and a second save gives the bytes of the first, so a
// file that is loaded and saved loses nothing that the first read kept.

#include <cstring>

#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/xml_tree_picture.h"

using namespace qvn;

namespace {

// The typed look-ups the settings readers make, on every element and
// attribute name of the tree.
void ReadEverything(IKwXmlNode* document) {
  fuzz::EveryXmlNode(document, [](const IKwXmlNode* node, int) {
    for (IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
      node->GetIntAttribute(a->name, -7);
      node->GetBoolAttribute(a->name, true);
      node->GetAttribute(a->name, u"");
    }
    node->GetTypeAttribute();
    IKwRect rect;
    node->GetRectAttribute(rect);
  });
}

bool Same(const IKwByteStringSink& a, const IKwByteStringSink& b) {
  return a.bytes().length == b.bytes().length &&
         std::memcmp(a.bytes().GetString(), b.bytes().GetString(), size_t(a.bytes().length)) == 0;
}

void Write(const IKwXmlNode* document, IKwByteStringSink& sink) {
  FUZZ_CHECK(WriteXmlDocument(sink, document) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  IKwByteString bytes;
  bytes.AppendBytes(data, static_cast<int32_t>(size));
  IKwXmlNode* document = nullptr;
  ParseXmlDocument(document, bytes);
  ReadEverything(document);

  IKwByteStringSink first;
  Write(document, first);
  IKwXmlNode* again = nullptr;
  ParseXmlDocument(again, first.bytes());
  FUZZ_CHECK(fuzz::XmlTreePicture(again) == fuzz::XmlTreePicture(document));
  IKwByteStringSink second;
  Write(again, second);
  FUZZ_CHECK(Same(first, second));

  FreeXmlDocument(document);
  FreeXmlDocument(again);
  return 0;
}
