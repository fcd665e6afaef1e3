// The tolerant XML reader: bytes in, elements and attributes out.

#include <cstring>
#include <vector>

#include "foundation/file_read.h"
#include "foundation/wide_text.h"
#include "foundation/xml_entities.h"
#include "foundation/xml_file.h"
#include "platform/code_page.h"

namespace qvn {
namespace {

bool IsBlankOrControl(unsigned char b) { return b <= 0x20; }

char16_t* CopyUnits(const char16_t* text, int32_t n) {
  auto* copy = new char16_t[static_cast<size_t>(n) + 1];
  if (n > 0) std::memcpy(copy, text, static_cast<size_t>(n) * sizeof(char16_t));
  copy[n] = 0;
  return copy;
}

int32_t FindUnit(const IKwWideString& text, int32_t from, char16_t unit) {
  for (int32_t i = from; i < text.length; ++i) {
    if (text.buffer[i] == unit) return i;
  }
  return -1;
}

// Scans the attribute text of one tag and appends its attributes to the
// element in document order.
void ParseAttributes(IKwXmlNode& element, const char* bytes, int32_t length, IKwWideString& text) {
  text.AssignMultiByte(bytes, length, CP_UTF8);
  if (text.length == 0) return;
  const char16_t* t = text.buffer;
  IKwXmlAttribute* tail = element.firstAttribute;
  while (tail && tail->next) tail = tail->next;
  auto append = [&](int32_t nameStart, int32_t nameLength, char16_t* value, int32_t valueLength) {
    if (nameLength < 1) return;  // "= value" without a name is dropped
    auto* attr = new IKwXmlAttribute;
    attr->name = CopyUnits(t + nameStart, nameLength);
    if (value) {
      valueLength = UnescapeXmlValue(value, valueLength);
      attr->value = CopyUnits(value, valueLength);
    }
    if (tail)
      tail->next = attr;
    else
      element.firstAttribute = attr;
    tail = attr;
  };
  // The next quote at or after a position, remembered: the scan only moves
  // forward, so a tag of many "=" and no quote is read once, not once per
  // "=" (which let one huge hostile tag stall the reader).
  int32_t knownQuote = -2;  // -2: not looked for yet; -1: none left
  auto nextQuote = [&](int32_t from) {
    if (knownQuote == -1 || knownQuote >= from) return knownQuote;
    knownQuote = FindUnit(text, from, u'"');
    return knownQuote;
  };
  int32_t i = 0;
  while (i < text.length) {
    while (i < text.length && t[i] <= 0x20) ++i;
    int32_t eq = FindUnit(text, i, u'=');
    if (eq < 0) return;
    // The name ends at a NUL (a name is a terminated text), and then loses
    // its trailing blanks and control units, as the reader drops them
    // before an "=" when the name is read back.
    int32_t nameEnd = i;
    while (nameEnd < eq && t[nameEnd] != 0) ++nameEnd;
    while (nameEnd > i && t[nameEnd - 1] <= 0x20) --nameEnd;
    int32_t open = nextQuote(eq + 1);
    if (open < 0) {
      append(i, nameEnd - i, nullptr, 0);
      i = eq + 1;
      continue;
    }
    int32_t close = nextQuote(open + 1);
    if (close < 0) {
      // An opening quote that is never closed: the attribute has no value,
      // and nothing after it in this tag can be told apart reliably.
      append(i, nameEnd - i, nullptr, 0);
      return;
    }
    append(i, nameEnd - i, text.buffer + open + 1, close - open - 1);
    i = close + 1;
  }
}

// Where the next "-->" begins at or after from, or -1.
int32_t FindCommentEnd(const char* data, int32_t length, int32_t from) {
  for (int32_t i = from; i + 2 < length; ++i) {
    if (data[i] == '-' && data[i + 1] == '-' && data[i + 2] == '>') return i;
  }
  return -1;
}

}  // namespace

void ParseXmlDocument(IKwXmlNode*& document, const IKwByteString& bytes) {
  FreeXmlDocument(document);
  const char* data = bytes.GetString();
  const int32_t length = bytes.length;
  if (length <= 0) return;

  // One entry per open level: the element whose children it holds (none for
  // the top level) and the last element linked so far.
  struct Level {
    IKwXmlNode* parent;
    IKwXmlNode* last;
  };
  std::vector<Level> levels{{nullptr, nullptr}};
  IKwWideString nameText;
  IKwWideString attrText;

  int32_t pos = 0;
  while (pos < length) {
    const void* lt = std::memchr(data + pos, '<', static_cast<size_t>(length - pos));
    if (!lt) break;
    pos = static_cast<int32_t>(static_cast<const char*>(lt) - data) + 1;
    while (pos < length && data[pos] != 0 && IsBlankOrControl(static_cast<unsigned char>(data[pos]))) ++pos;

    // A comment may hold ">" and "<"; it ends only at "-->".
    if (length - pos >= 3 && std::memcmp(data + pos, "!--", 3) == 0) {
      int32_t end = FindCommentEnd(data, length, pos + 3);
      if (end < 0) break;
      pos = end + 3;
      continue;
    }

    int32_t start = pos;
    const void* gt = std::memchr(data + pos, '>', static_cast<size_t>(length - pos));
    int32_t end = gt ? static_cast<int32_t>(static_cast<const char*>(gt) - data) : length;
    pos = gt ? end + 1 : length;

    bool selfClosing = false;
    while (end > start) {
      unsigned char b = static_cast<unsigned char>(data[end - 1]);
      if (b == '/' || b == '?') {
        selfClosing = true;
      } else if (!IsBlankOrControl(b)) {
        break;
      }
      --end;
    }
    if (end == start) continue;
    char first = data[start];
    if (first == '!' || first == '?') continue;

    int32_t nameEnd = start;
    if (first != '/') {
      while (nameEnd < end && !IsBlankOrControl(static_cast<unsigned char>(data[nameEnd]))) ++nameEnd;
    }
    if (first == '/' || nameEnd == start) {
      // A closing tag (whatever its name) or a tag without a name ends the
      // level; ending the top level ends the document.
      if (levels.size() == 1) break;
      levels.pop_back();
      continue;
    }

    // A name that ends in "/" or "?" would be written as a tag that ends in
    // them, which reads back as a self-closing tag of a shorter name (its
    // children then become its siblings): the name is kept without them, so
    // every element name read comes back whole. The first byte is neither,
    // so the name keeps at least that one.
    int32_t kept = nameEnd;
    while (data[kept - 1] == '/' || data[kept - 1] == '?') --kept;
    nameText.AssignMultiByte(data + start, kept - start, CP_UTF8);
    auto* element = new IKwXmlNode(nullptr);
    element->name = CopyUnits(nameText.GetString(), nameText.length);
    Level& level = levels.back();
    if (level.last)
      level.last->nextSibling = element;
    else if (level.parent)
      level.parent->firstChild = element;
    else
      document = element;
    level.last = element;

    int32_t attrStart = nameEnd + 1;  // past the one separating byte
    if (attrStart < end) ParseAttributes(*element, data + attrStart, end - attrStart, attrText);

    if (!selfClosing) levels.push_back({element, nullptr});
  }
}

int LoadXmlFile(IKwXmlNode*& document, const char16_t* path) {
  IKwByteString bytes;
  if (!ReadFileBytes(path, bytes)) return 0;
  ParseXmlDocument(document, bytes);
  return 1;
}

}  // namespace qvn
