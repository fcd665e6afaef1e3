// The XML reader on any bytes (profiles, settings files, hand-edited or
// damaged): it keeps what it can read and never fails. What it read comes
// back unchanged through the writer and a second read, so a file that is
// loaded and saved loses nothing that the first read kept. Names (and the
// control units the reader keeps in a value) are written as they are, so
// this holds for names of the characters that names can have in a file (no
// blanks or markup characters) and values without control units; for any
// tree, a second save gives the bytes of the first.

#include <cstring>
#include <vector>

#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"

using namespace qvn;

namespace {

// Visits every node of the tree until `visit` returns false (no recursion:
// the tree may be very deep); false when a visit did.
template <typename Visit>
bool EveryNode(IKwXmlNode* document, Visit visit) {
  std::vector<IKwXmlNode*> pending;
  if (document) pending.push_back(document);
  while (!pending.empty()) {
    IKwXmlNode* node = pending.back();
    pending.pop_back();
    if (node->nextSibling) pending.push_back(node->nextSibling);
    if (node->firstChild) pending.push_back(node->firstChild);
    if (!visit(node)) return false;
  }
  return true;
}

// The typed look-ups the settings readers make, on every element and
// attribute name of the tree.
void ReadEverything(IKwXmlNode* document) {
  EveryNode(document, [](IKwXmlNode* node) {
    for (IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
      node->GetIntAttribute(a->name, -7);
      node->GetBoolAttribute(a->name, true);
      node->GetAttribute(a->name, u"");
    }
    node->GetTypeAttribute();
    IKwRect rect;
    node->GetRectAttribute(rect);
    return true;
  });
}

bool IsPlainName(const char16_t* name) {
  if (!name || !*name) return false;
  for (const char16_t* p = name; *p; ++p) {
    if (*p <= 0x20 || *p == u'/' || *p == u'<' || *p == u'>' || *p == u'=' || *p == u'"' || *p == u'?' ||
        *p == u'!' || *p == u'&' || *p == u'\'') {
      return false;
    }
  }
  return true;
}

bool HasOnlyPlainText(IKwXmlNode* document) {
  return EveryNode(document, [](IKwXmlNode* node) {
    if (!IsPlainName(node->name)) return false;
    for (IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
      if (!IsPlainName(a->name)) return false;
      // A control unit kept by the reader (one that ends an unknown
      // reference, "&x\x01;") is written as it is and read back as a blank.
      for (const char16_t* v = a->value; v && *v; ++v) {
        if (*v < 0x20) return false;
      }
    }
    return true;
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
  IKwByteStringSink second;
  Write(again, second);
  if (HasOnlyPlainText(document)) {
    FUZZ_CHECK(Same(first, second));
  } else {
    IKwXmlNode* third = nullptr;
    ParseXmlDocument(third, second.bytes());
    IKwByteStringSink last;
    Write(third, last);
    FUZZ_CHECK(Same(second, last));
    FreeXmlDocument(third);
  }

  FreeXmlDocument(document);
  FreeXmlDocument(again);
  return 0;
}
