// The XML writer with its fixed byte layout.

#include <vector>

#include "foundation/xml_entities.h"
#include "foundation/xml_file.h"
#include "foundation/xml_names.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/win_error.h"

namespace qvn {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

class PieceWriter {
 public:
  explicit PieceWriter(IKwByteSink& file) : file_(file) {}

  void Tabs(int depth) { piece_.AppendFill('\t', depth); }
  void Text(const char* ascii) { piece_.Append(ascii); }
  void Utf8(const char16_t* text) {
    if (text) piece_.AppendWide(text, WideLength(text), CP_UTF8);
  }
  void EscapedUtf8(const char16_t* value) {
    if (!value) return;
    escaped_.Assign(nullptr, 0);
    EscapeXmlText(value, WideLength(value), escaped_);
    if (escaped_.length > 0) piece_.AppendWide(escaped_.buffer, escaped_.length, CP_UTF8);
  }
  // Hands the piece to the file in one write and starts the next one.
  bool Flush() {
    bool ok = file_.Write(piece_.GetString(), piece_.length);
    piece_.Empty();
    return ok;
  }

 private:
  IKwByteSink& file_;
  IKwByteString piece_;
  IKwWideString escaped_;
};

// Whether the reader finds every name of the element again; a name it
// could never give is refused rather than written as another one.
bool NamesReadBack(const IKwXmlNode& node) {
  if (!IsReadableElementName(node.name)) return false;
  for (const IKwXmlAttribute* a = node.firstAttribute; a; a = a->next) {
    if (!IsReadableAttributeName(a->name)) return false;
  }
  return true;
}

// Writes the opening tag and the attributes of an element at depth d.
bool WriteStart(PieceWriter& out, const IKwXmlNode& node, int depth) {
  if (!NamesReadBack(node)) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  out.Tabs(depth);
  out.Text("<");
  out.Utf8(node.name);
  if (!out.Flush()) return false;
  for (const IKwXmlAttribute* a = node.firstAttribute; a; a = a->next) {
    out.Text("\r\n");
    out.Tabs(depth + 1);
    out.Utf8(a->name);
    out.Text("=\"");
    out.EscapedUtf8(a->value);
    out.Text("\"");
    if (!out.Flush()) return false;
  }
  return true;
}

}  // namespace

int WriteXmlDocument(IKwByteSink& file, const IKwXmlNode* document) {
  if (!file.Write(kDeclaration, static_cast<int32_t>(sizeof kDeclaration - 1))) return 0;
  PieceWriter out(file);
  // The elements whose closing tags are still due, innermost last: the walk
  // needs no recursion, however deep the tree.
  std::vector<const IKwXmlNode*> open;
  const IKwXmlNode* node = document;
  while (node) {
    int depth = static_cast<int>(open.size());
    if (!WriteStart(out, *node, depth)) return 0;
    if (node->firstChild) {
      if (node->firstAttribute) {
        out.Text("\r\n");
        out.Tabs(depth + 1);
      }
      out.Text(">\r\n");
      if (!out.Flush()) return 0;
      open.push_back(node);
      node = node->firstChild;
      continue;
    }
    out.Text("\r\n");
    out.Tabs(depth + 1);
    out.Text("/>\r\n");
    if (!out.Flush()) return 0;
    while (!node->nextSibling && !open.empty()) {
      node = open.back();
      open.pop_back();
      out.Tabs(static_cast<int>(open.size()));
      out.Text("</");
      out.Utf8(node->name);
      out.Text(">\r\n");
      if (!out.Flush()) return 0;
    }
    node = node->nextSibling;
  }
  return 1;
}

namespace {

class AtomicFileSink : public IKwByteSink {
 public:
  explicit AtomicFileSink(AtomicFileWriter& writer) : writer_(writer) {}
  bool Write(const char* bytes, int32_t length) override {
    return length <= 0 || writer_.Write(bytes, static_cast<size_t>(length));
  }

 private:
  AtomicFileWriter& writer_;
};

}  // namespace

int SaveXmlFile(const char16_t* path, const IKwXmlNode* document, FileAccess access) {
  AtomicFileWriter writer;
  if (!writer.Open(NativePath(path), access)) return 0;
  AtomicFileSink sink(writer);
  if (!WriteXmlDocument(sink, document)) {
    writer.Abandon();
    return 0;
  }
  return writer.Commit() ? 1 : 0;
}

}  // namespace qvn
