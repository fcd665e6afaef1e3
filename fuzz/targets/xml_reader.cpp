// The XML reader on any bytes (profiles, settings files, hand-edited or
// damaged): it keeps what it can read and never fails. The writer takes
// every tree it read (it refuses only names the reader never gives), and
// the tree comes back through the writer and a second read as the same tree
// (the same elements, names and attribute values in the same order; an
// attribute without a value comes back with an empty one, the one form the
// file has for both), and a second save gives the bytes of the first, so a
// file that is loaded and saved loses nothing that the first read kept.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"

using namespace qvn;

namespace {

// Visits every node of the tree in document order with its depth (no
// recursion: the tree may be very deep).
template <typename Visit>
void EveryNode(const IKwXmlNode* document, Visit visit) {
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

// The typed look-ups the settings readers make, on every element and
// attribute name of the tree.
void ReadEverything(IKwXmlNode* document) {
  EveryNode(document, [](const IKwXmlNode* node, int) {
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

// The tree as one text: each element's depth, name and attributes in
// document order, every text with its length so no text can pass for
// another.
std::u16string Picture(const IKwXmlNode* document) {
  std::u16string out;
  auto text = [&out](const char16_t* t) {
    std::u16string s = t ? t : u"";
    out += std::u16string(1, char16_t(s.size() & 0xffff)) + std::u16string(1, char16_t(s.size() >> 16)) + s;
  };
  EveryNode(document, [&](const IKwXmlNode* node, int depth) {
    out += u'<';
    out += std::u16string(1, char16_t(depth & 0xffff)) + std::u16string(1, char16_t(depth >> 16));
    text(node->name);
    for (const IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
      out += u'=';
      text(a->name);
      text(a->value);
    }
  });
  return out;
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
  FUZZ_CHECK(Picture(again) == Picture(document));
  IKwByteStringSink second;
  Write(again, second);
  FUZZ_CHECK(Same(first, second));

  FreeXmlDocument(document);
  FreeXmlDocument(again);
  return 0;
}
