#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/byte_string.h"
#include "foundation/wide_text.h"
#include "foundation/xml_entities.h"
#include "foundation/xml_file.h"
#include "foundation/xml_node.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/win_error.h"
#include "support/temp_dir.h"

using namespace qvn;
using qvn::test::EntriesIn;
using qvn::test::ReadWholeFile;
using qvn::test::TempDir;

namespace {

std::string Utf8(const char16_t* text) { return text ? NativePath(text) : std::string("<null>"); }

// A compact picture of a tree: name(attr="value" attr){children}. The file
// has one form for an attribute without a value and one with an empty
// value; valuelessAsEmpty pictures both alike.
std::string Dump(const IKwXmlNode* node, bool valuelessAsEmpty = false) {
  std::string out;
  for (; node; node = node->nextSibling) {
    if (!out.empty()) out += " ";
    out += node->name ? NativePath(node->name) : "<unnamed>";
    if (node->firstAttribute) {
      out += "(";
      for (const IKwXmlAttribute* a = node->firstAttribute; a; a = a->next) {
        if (a != node->firstAttribute) out += " ";
        out += NativePath(a->name);
        if (a->value || valuelessAsEmpty) out += "=\"" + NativePath(a->value ? a->value : u"") + "\"";
      }
      out += ")";
    }
    if (node->firstChild) out += "{" + Dump(node->firstChild, valuelessAsEmpty) + "}";
  }
  return out;
}

// Parses bytes into a document owned by the object.
struct Parsed {
  IKwXmlNode* doc = nullptr;
  explicit Parsed(const std::string& bytes) {
    IKwByteString b;
    b.AppendBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    ParseXmlDocument(doc, b);
  }
  ~Parsed() { FreeXmlDocument(doc); }
};

std::string Written(const IKwXmlNode* doc) {
  IKwByteStringSink sink;
  EXPECT_EQ(WriteXmlDocument(sink, doc), 1);
  return std::string(sink.bytes().GetString(), sink.bytes().length);
}

// The picture of the tree that the written document reads back as.
std::string Reread(const IKwXmlNode* doc) { return Dump(Parsed(Written(doc)).doc, true); }

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

}  // namespace

TEST(XmlWriter, ExactLayout) {
  IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"R/ignored");
  doc->SetAttribute(u"A", u"1");
  IKwXmlNode::FindPath(nullptr, u"C", doc, true);
  EXPECT_EQ(Written(doc), kDecl + "<R\r\n\tA=\"1\"\r\n\t>\r\n\t<C\r\n\t\t/>\r\n</R>\r\n");

  // Children without attributes, attributes with an empty value and with
  // none, a second top-level element, and the eight escaped characters
  // next to non-ASCII text.
  IKwXmlNode* c = IKwXmlNode::FindPath(nullptr, u"C", doc, false);
  c->SetAttribute(u"Empty", u"");
  c->SetAttribute(u"None", nullptr);
  IKwXmlNode* d = IKwXmlNode::FindPath(c, u"D", nullptr, true);
  d->SetAttribute(u"V", u"&<>'\"\n\r\t\u00e9\u4e2d");
  d->firstChild = new IKwXmlNode(u"E");
  doc->nextSibling = new IKwXmlNode(u"S");
  EXPECT_EQ(Written(doc), kDecl +
                              "<R\r\n\tA=\"1\"\r\n\t>\r\n"
                              "\t<C\r\n\t\tEmpty=\"\"\r\n\t\tNone=\"\"\r\n\t\t/>\r\n"
                              "\t<D\r\n\t\tV=\"&amp;&lt;&gt;&apos;&quot;&#10;&#13;&#9;\xc3\xa9\xe4\xb8\xad\"\r\n\t\t>\r\n"
                              "\t\t<E\r\n\t\t\t/>\r\n"
                              "\t</D>\r\n"
                              "</R>\r\n"
                              "<S\r\n\t/>\r\n");
  FreeXmlDocument(doc);
  EXPECT_EQ(doc, nullptr);
  EXPECT_EQ(Written(nullptr), kDecl);
}

TEST(XmlWriter, StopsAtTheFirstFailedWrite) {
  class FailingSink : public IKwByteSink {
   public:
    int calls = 0;
    int failAt;
    explicit FailingSink(int n) : failAt(n) {}
    bool Write(const char*, int32_t) override { return ++calls != failAt; }
  };
  Parsed p("<R a=\"1\" b=\"2\"><C/><D/></R>");
  for (int failAt = 1; failAt <= 7; ++failAt) {
    FailingSink sink(failAt);
    EXPECT_EQ(WriteXmlDocument(sink, p.doc), 0) << failAt;
    EXPECT_EQ(sink.calls, failAt);
  }
}

// A tree built in memory may hold a name the reader would give back as
// another one or not at all: the writer refuses it rather than change the
// tree, and a save leaves the old file as it was. Names the reader does
// give, however odd, are written and read back the same.
TEST(XmlWriter, RefusesNamesThatWouldReadBackAsOthers) {
  struct Case {
    const char16_t* element;
    const char16_t* attribute;
    bool written;
  };
  const Case cases[] = {
      {u"a/b", u"v", true},
      {u"a\"b=c<d", u"x\"y<z", true},
      {u"\u00c4rger", u"a\x01 b\tc", true},
      {u"p\U0001F600", u"q\U0001F600", true},
      {nullptr, u"v", false},
      {u"", u"v", false},
      {u"a b", u"v", false},
      {u"a\x01", u"v", false},
      {u"a>b", u"v", false},
      {u"!a", u"v", false},
      {u"?a", u"v", false},
      {u"/a", u"v", false},
      {u"a/", u"v", false},
      {u"a?", u"v", false},
      {u"a\xd800", u"v", false},
      {u"E", nullptr, false},
      {u"E", u"", false},
      {u"E", u" v", false},
      {u"E", u"v\x1f", false},
      {u"E", u"a=b", false},
      {u"E", u"a>b", false},
      {u"E", u"\xdc00v", false},
  };
  TempDir dir;
  const std::string path = dir.write("kept.inx", "old bytes");
  const std::u16string wide = WidePath(path);
  for (const Case& c : cases) {
    const std::string what = Utf8(c.element) + " / " + Utf8(c.attribute);
    // The name's element sits between a sibling and a child, so a misread
    // would move them.
    IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"R");
    IKwXmlNode* before = doc->PrependChild(u"Before");
    auto* odd = new IKwXmlNode(c.element);
    before->nextSibling = odd;
    auto* attr = new IKwXmlAttribute;
    attr->name = c.attribute ? DuplicateWideString(c.attribute) : nullptr;
    attr->value = DuplicateWideString(u"1");
    odd->firstAttribute = attr;
    odd->PrependChild(u"Inner")->SetAttribute(u"k", u"2");
    odd->nextSibling = new IKwXmlNode(u"After");

    IKwByteStringSink sink;
    SetLastError(0);
    EXPECT_EQ(WriteXmlDocument(sink, doc), c.written ? 1 : 0) << what;
    if (c.written) {
      EXPECT_EQ(Reread(doc), Dump(doc, true)) << what;
    } else {
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << what;
      EXPECT_EQ(SaveXmlFile(wide.c_str(), doc), 0) << what;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << what;
      EXPECT_EQ(ReadWholeFile(path), "old bytes") << what;
      EXPECT_EQ(EntriesIn(dir.path()), 1) << what;
    }
    FreeXmlDocument(doc);
  }
}

TEST(XmlRoundTrip, WrittenFileReadsBackUnchanged) {
  TempDir dir;
  std::string path = dir.file("options.inx");
  IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"QuorvaneOptions");
  IKwXmlNode* proxy = IKwXmlNode::FindPath(doc, u"QuorvaneOptions/Proxy", nullptr, true);
  proxy->SetAttribute(u"Host", u"p&q <\"x\"> 'y'");
  proxy->SetAttribute(u"Lines", u"a\r\nb\tc\nd");
  proxy->SetAttribute(u"Unicode", u"\u00fcber \u4e2d\u6587 \U0001F600");
  proxy->SetAttribute(u"Empty", u"");
  proxy->SetAttribute(u"Dup", u"first");
  IKwXmlNode::FindPath(doc, u"QuorvaneOptions/\u00c4rger/Port", nullptr, true)->SetIntAttribute(u"N\u00e4me", -7);
  std::u16string wide = WidePath(path);
  ASSERT_EQ(SaveXmlFile(wide.c_str(), doc), 1);

  std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(bytes, Written(doc));  // the file holds exactly the writer's bytes
  IKwXmlNode* back = nullptr;
  ASSERT_EQ(LoadXmlFile(back, wide.c_str()), 1);
  EXPECT_EQ(Dump(back), Dump(doc));
  EXPECT_EQ(std::u16string(back->firstChild->GetAttribute(u"Lines", nullptr)), u"a\r\nb\tc\nd");

  // Saving again replaces the file whole and leaves nothing else behind.
  back->firstChild->SetAttribute(u"Host", u"second");
  ASSERT_EQ(SaveXmlFile(wide.c_str(), back), 1);
  EXPECT_EQ(ReadWholeFile(path), Written(back));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  FreeXmlDocument(doc);
  FreeXmlDocument(back);
}

TEST(XmlRoundTrip, SaveFailuresLeaveTheOldFile) {
  TempDir dir;
  IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"R");
  // The target's folder does not exist.
  std::u16string missing = WidePath(dir.file("no/such/file.inx"));
  EXPECT_EQ(SaveXmlFile(missing.c_str(), doc), 0);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // The target is a folder: the rename fails, the folder stays, and the
  // temporary file is gone.
  std::filesystem::create_directory(dir.file("taken"));
  std::u16string taken = WidePath(dir.file("taken"));
  EXPECT_EQ(SaveXmlFile(taken.c_str(), doc), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken")));
  EXPECT_EQ(EntriesIn(dir.path()), 1);
  FreeXmlDocument(doc);
}

TEST(XmlRoundTrip, OwnerOnlyFilesGetMode0600) {
  TempDir dir;
  IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"QuorvaneProfile");
  std::string path = dir.write("p.qvn", "old");
  chmod(path.c_str(), 0644);
  std::u16string wide = WidePath(path);
  ASSERT_EQ(SaveXmlFile(wide.c_str(), doc, FileAccess::OwnerOnly), 1);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A default save keeps the mode the file has.
  chmod(path.c_str(), 0640);
  ASSERT_EQ(SaveXmlFile(wide.c_str(), doc), 1);
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  FreeXmlDocument(doc);
}

TEST(XmlReader, TolerantReading) {
  struct Case {
    std::string input;
    const char* tree;
  };
  const Case cases[] = {
      // Nothing usable: empty, not XML, UTF-16.
      {"", ""},
      {"just some text", ""},
      {std::string("\xff\xfe<\0R\0/\0>\0", 10), ""},
      // Declarations, document types, comments (also holding tags), text,
      // byte-order mark and blanks inside tags are passed over.
      {"\xef\xbb\xbf<?xml version='1.0'?><!DOCTYPE x><!-- <Port Local=\"1\"/> --><R>text<C/>more</R>", "R{C}"},
      {"<\n R\n a=\"1\"\n />", "R(a=\"1\")"},
      {"<R\ta=\"1\"\tb=\"2\"/>", "R(a=\"1\" b=\"2\")"},
      {"<R a=\"1\" ?>", "R(a=\"1\")"},
      // An element that is never closed holds the rest of the file.
      {"<A><B/><C/>", "A{B C}"},
      {"<A><B><C/>", "A{B{C}}"},
      // A closing tag closes the open element whatever its name.
      {"<A><B></X><C/></A><D/>", "A{B C} D"},
      // A closing tag at the top ends the document.
      {"<A/></B><C/>", "A"},
      // A tag that runs to the end of the input.
      {"<A><B c=\"1\"", "A{B(c=\"1\")}"},
      // Attribute names: one character is enough, none drops the attribute;
      // no double quote after "=" gives no value; single quotes are not
      // quotes; an unclosed quote gives no value and ends the tag.
      {"<A x=\"1\" =\"2\" y=z/>", "A(x=\"1\" y)"},
      {"<A a='1'/>", "A(a)"},
      {"<A a=\"1/>", "A(a)"},
      {"<A a = \"1\"  b=\"\"/>", "A(a=\"1\" b=\"\")"},
      {"<A d=\"1\" d=\"2\"/>", "A(d=\"1\" d=\"2\")"},
      // Non-ASCII names.
      {"<\xc3\x9c" "bung Gr\xc3\xbc\xc3\x9f" "e=\"sch\xc3\xb6n\"/>", "\xc3\x9c" "bung(Gr\xc3\xbc\xc3\x9f" "e=\"sch\xc3\xb6n\")"},
      // Names of damaged files. An element name loses a last "/" or "?",
      // which its tag would end in when written (a self-closing tag, its
      // children read as siblings and its closing tag ending the document
      // before the root); elsewhere they stay, like quotes and "=".
      {"<junk/ x><a/></junk><QuorvaneOptions LoginAgent=\"0\"/>", "junk{a} QuorvaneOptions(LoginAgent=\"0\")"},
      {"<R?/ a=\"1\"><C/></R>", "R(a=\"1\"){C}"},
      {"<a/b?c x><d/></a/b?c><e/>", "a/b?c{d} e"},
      {"<R\"=x a=\"1\"/><S=\"y\"/>", "R\"=x(a=\"1\") S=\"y\""},
      // An attribute name ends at a NUL and then loses its trailing blanks
      // and control units; inside it they stay.
      {std::string("<R Addres\x12\0\0s=\"x\" a\x01 b=\"1\" c \0=\"2\"/>", 36), "R(Addres=\"x\" a\x01 b=\"1\" c=\"2\")"},
      // A NUL ends an element's name like a blank; right after "<" it makes
      // a tag without a name, which ends the level.
      {std::string("<R\0x a=\"1\"><C\0/></R>", 20), "R(x a=\"1\"){C}"},
      {std::string("<R><\0C/><D/>", 12), "R D"},
  };
  for (const Case& c : cases) {
    Parsed p(c.input);
    EXPECT_EQ(Dump(p.doc), c.tree) << "input: " << c.input;
    // Whatever was read is written so that it reads back the same.
    EXPECT_EQ(Reread(p.doc), Dump(p.doc, true)) << "input: " << c.input;
  }
}

TEST(XmlReader, ValueNormalisation) {
  struct Case {
    const char* written;
    const char16_t* value;
  };
  const Case cases[] = {
      {"a\tb", u"a b"},
      {"a\r\n\r\nb", u"a b"},
      {"line\r\n", u"line "},
      {"&AMP;", u"&"},
      {"&#65;", u"&#65;"},
      {"&amp;lt;", u"&lt;"},
      {"&quot;&apos;&lt;&gt;&#10;&#13;&#9;", u"\"'<>\n\r\t"},
      {"&Quot;x&GT;", u"\"x>"},
      {"Tom & Jerry", u"Tom & Jerry"},
      {"a &unknown; b", u"a &unknown; b"},
      {"&am\np;", u"&"},
      {"&a\nb;", u"&ab;"},
      {"&#09;", u"&#09;"},
      // A control unit that ends an unknown name stays when it has a
      // reference of its own, else it is a blank like any other.
      {"&x\x01;&\x1f;", u"&x ;& ;"},
      {"&a\nb\r;&\t;", u"&ab\r;&\t;"},
      {"", u""},
  };
  for (const Case& c : cases) {
    Parsed p(std::string("<R v=\"") + c.written + "\"/>");
    ASSERT_NE(p.doc, nullptr) << c.written;
    EXPECT_EQ(std::u16string(p.doc->GetAttribute(u"v", u"<absent>")), c.value) << c.written;
    EXPECT_EQ(Reread(p.doc), Dump(p.doc, true)) << c.written;
  }
}

TEST(XmlReader, DeepNestingNeitherReadNorFreeRecurses) {
  // Deep enough that a recursive reader or destructor would run out of an
  // 8 MB stack.
  const int depth = 400000;
  std::string bytes;
  bytes.reserve(depth * 3);
  for (int i = 0; i < depth; ++i) bytes += "<a>";
  Parsed p(bytes);
  int levels = 0;
  for (const IKwXmlNode* n = p.doc; n; n = n->firstChild) ++levels;
  EXPECT_EQ(levels, depth);

  // A long chain of siblings with children frees without recursion too.
  std::string wide;
  for (int i = 0; i < depth / 4; ++i) wide += "<s><c/></s>";
  Parsed siblings(wide);
  EXPECT_NE(siblings.doc, nullptr);
}

// One huge tag of a hostile file: millions of "=" and no quote after them.
// Read in one pass (a scan for the quote after every "=" would not end for
// hours), and like a short one: the tag has no attribute.
TEST(XmlReader, HugeTagIsReadInOnePass) {
  for (size_t n : {size_t(3), size_t(4000000)}) {
    Parsed p("<R " + std::string(n, '=') + "/><S/>");
    EXPECT_EQ(Dump(p.doc), "R S") << n;
  }
}

TEST(XmlWriter, DeepTreeWritesAndReadsBack) {
  // The indentation makes the output grow with the square of the depth, so
  // this stays moderate; the walk itself keeps no frames per level.
  const int depth = 3000;
  std::string bytes;
  for (int i = 0; i < depth; ++i) bytes += "<a>";
  Parsed p(bytes);
  Parsed again(Written(p.doc));
  int levels = 0;
  for (const IKwXmlNode* n = again.doc; n; n = n->firstChild) ++levels;
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(Written(again.doc), Written(p.doc));
}

TEST(XmlReader, ReadsWhatOtherToolsWrite) {
  // The output of "xmllint --format" for a hand-written profile.
  const std::string xmllint =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<QuorvaneProfile Version=\"1\">\n"
      "  <!-- written by hand <Port/> -->\n"
      "  <Gateway Host=\"gw.example.com\" Port=\"22\" User=\"j\xc3\xb6rg\" Note=\"a &amp; b &lt;c&gt; "
      "&quot;q&quot; it's\"/>\n"
      "  <Local BindAddress=\"127.0.0.1\">\n"
      "    <Port Local=\"8080\" Remote=\"intranet:80\"/>\n"
      "    <Port Local=\"1080\" Dynamic=\"1\"/>\n"
      "  </Local>\n"
      "  <\xc3\x9c" "bung Gr\xc3\xbc\xc3\x9f" "e=\"sch\xc3\xb6n\" Multi=\"line1&#10;line2&#9;tab\"/>\n"
      "</QuorvaneProfile>\n";
  const std::string tree =
      "QuorvaneProfile(Version=\"1\"){Gateway(Host=\"gw.example.com\" Port=\"22\" User=\"j\xc3\xb6rg\" "
      "Note=\"a & b <c> \"q\" it's\") Local(BindAddress=\"127.0.0.1\"){Port(Local=\"8080\" "
      "Remote=\"intranet:80\") Port(Local=\"1080\" Dynamic=\"1\")} \xc3\x9c" "bung(Gr\xc3\xbc\xc3\x9f"
      "e=\"sch\xc3\xb6n\" Multi=\"line1\nline2\ttab\")}";
  EXPECT_EQ(Dump(Parsed(xmllint).doc), tree);

  // The same document on one line, with CR LF-free blanks and no declaration.
  std::string oneLine =
      "<QuorvaneProfile Version=\"1\"><!-- written by hand <Port/> --><Gateway Host=\"gw.example.com\" "
      "Port=\"22\" User=\"j\xc3\xb6rg\" Note=\"a &amp; b &lt;c&gt; &quot;q&quot; it's\"></Gateway><Local "
      "BindAddress=\"127.0.0.1\"><Port Local=\"8080\" Remote=\"intranet:80\"/><Port Local=\"1080\" "
      "Dynamic=\"1\"></Port></Local><\xc3\x9c" "bung Gr\xc3\xbc\xc3\x9f" "e=\"sch\xc3\xb6n\" "
      "Multi=\"line1&#10;line2&#9;tab\"/></QuorvaneProfile>";
  EXPECT_EQ(Dump(Parsed(oneLine).doc), tree);
}

TEST(XmlReader, ReadsWhatPythonElementTreeWrites) {
  const char* python = "/usr/bin/python3";
  if (access(python, X_OK) != 0) GTEST_SKIP() << "no " << python;
  TempDir dir;
  std::string path = dir.file("et.xml");
  std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "r = ET.Element('RecentProfiles')\n"
      "for i, name in enumerate(['team/a', 'b & c', '\\u00fcber \"quoted\"', \"it's <x>\"]):\n"
      "    e = ET.SubElement(r, 'Profile'); e.set('Name', name); e.set('Index', str(i))\n"
      "ET.SubElement(r, 'Empty')\n"
      "ET.ElementTree(r).write(sys.argv[1], encoding='utf-8', xml_declaration=True)\n";
  std::string scriptPath = dir.write("write.py", script);
  std::string command = std::string(python) + " " + scriptPath + " " + path;
  ASSERT_EQ(std::system(command.c_str()), 0);
  IKwXmlNode* doc = nullptr;
  std::u16string wide = WidePath(path);
  ASSERT_EQ(LoadXmlFile(doc, wide.c_str()), 1);
  EXPECT_EQ(Dump(doc),
            "RecentProfiles{Profile(Name=\"team/a\" Index=\"0\") Profile(Name=\"b & c\" Index=\"1\") "
            "Profile(Name=\"\xc3\xbc" "ber \"quoted\"\" Index=\"2\") Profile(Name=\"it's <x>\" Index=\"3\") Empty}");
  FreeXmlDocument(doc);
}

TEST(XmlFile, LoadOfMissingFileLeavesDocument) {
  TempDir dir;
  IKwXmlNode* doc = IKwXmlNode::CreateFromSegment(0, u"Keep");
  std::u16string missing = WidePath(dir.file("none.inx"));
  EXPECT_EQ(LoadXmlFile(doc, missing.c_str()), 0);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Dump(doc), "Keep");
  // A readable file replaces the tree, even when it holds no XML.
  std::u16string junk = WidePath(dir.write("junk.inx", "not xml"));
  EXPECT_EQ(LoadXmlFile(doc, junk.c_str()), 1);
  EXPECT_EQ(doc, nullptr);
}

TEST(XmlNode, FindPathFindsAndCreates) {
  IKwXmlNode* root = IKwXmlNode::CreateFromSegment(0, u"Root");
  // Creating a path below an element without children.
  IKwXmlNode* b = IKwXmlNode::FindPath(nullptr, u"A/B", root, true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Dump(root), "Root{A{B}}");
  EXPECT_EQ(IKwXmlNode::FindPath(nullptr, u"A//B/", root, true), b);
  EXPECT_EQ(IKwXmlNode::FindPath(root, u"/Root/A/B", nullptr, false), b);
  EXPECT_EQ(Dump(root), "Root{A{B}}");
  // Missing elements are appended at the end of their chains.
  IKwXmlNode::FindPath(root, u"Root/A/C", nullptr, true);
  IKwXmlNode::FindPath(root, u"Other", nullptr, true);
  EXPECT_EQ(Dump(root), "Root{A{B C}} Other");
  // Names match exactly.
  EXPECT_EQ(IKwXmlNode::FindPath(root, u"root", nullptr, false), nullptr);
  EXPECT_EQ(IKwXmlNode::FindPath(root, u"Root/A/B/X", nullptr, false), nullptr);
  EXPECT_EQ(IKwXmlNode::FindPath(root, u"Ro", nullptr, false), nullptr);
  // Nowhere to search or to attach: no first element and no parent.
  EXPECT_EQ(IKwXmlNode::FindPath(nullptr, u"A/B", nullptr, true), nullptr);
  EXPECT_EQ(IKwXmlNode::FindPath(nullptr, u"A", nullptr, false), nullptr);
  EXPECT_EQ(IKwXmlNode::FindPath(root, nullptr, nullptr, true), nullptr);
  EXPECT_EQ(IKwXmlNode::FindPath(root, u"//", nullptr, true), nullptr);
  EXPECT_EQ(Dump(root), "Root{A{B C}} Other");
  FreeXmlDocument(root);
}

TEST(XmlNode, ChildOperations) {
  IKwXmlNode* root = IKwXmlNode::CreateFromSegment(4, u"Rootless");
  EXPECT_EQ(Utf8(root->name), "Root");
  root->AppendChild();
  root->PrependChild(u"First");
  root->AppendChild()->SetIntAttribute(u"Local", 8080);
  EXPECT_EQ(Dump(root), "Root{First Port Port(Local=\"8080\")}");
  root->DeleteChildren();
  EXPECT_EQ(root->firstChild, nullptr);
  root->SetAttribute(u"a", u"1");
  root->SetAttribute(u"a", root->GetAttribute(u"a", nullptr));  // its own value
  root->SetTypeAttribute(4000000000u);
  root->SetBoolAttribute(u"On", true);
  root->SetRectAttribute(IKwRect{-10, 20, 300, 400});
  EXPECT_EQ(Dump(root), "Root(a=\"1\" Type=\"4000000000\" On=\"1\" WindowRect=\"-10,20,300,400\")");
  EXPECT_NE(root->FindAttribute(u"New", true), nullptr);
  EXPECT_EQ(root->GetAttribute(u"New", u"default"), nullptr);
  root->RemoveAllAttributes();
  EXPECT_EQ(root->firstAttribute, nullptr);
  FreeXmlDocument(root);
}

TEST(XmlNode, TypedAttributes) {
  Parsed p(
      "<R i1=\"-5\" i2=\"007\" i3=\"12abc\" i4=\"0\" i5=\"00\" i6=\"-0\" i7=\" 0\" i8=\"abc\" i9=\"\""
      " i11=\"99999999999\" i12=\" 42\""
      " b1=\"1\" b2=\"0\" b3=\"abc\" b4=\"true\" b5=\"\" b6=\"-3\""
      " Type=\"7\" i10=/>");
  ASSERT_NE(p.doc, nullptr);
  struct IntCase {
    const char16_t* name;
    int32_t expected;
  };
  for (IntCase c : {IntCase{u"i1", -5}, IntCase{u"i2", 7}, IntCase{u"i3", 12}, IntCase{u"i4", 0}, IntCase{u"i5", 0},
                    IntCase{u"i6", 99}, IntCase{u"i7", 99}, IntCase{u"i8", 99}, IntCase{u"i9", 99},
                    IntCase{u"i10", 99}, IntCase{u"i11", INT32_MAX}, IntCase{u"i12", 42}, IntCase{u"absent", 99}}) {
    EXPECT_EQ(p.doc->GetIntAttribute(c.name, 99), c.expected) << Utf8(c.name);
  }
  EXPECT_EQ(p.doc->GetAttribute(u"i10", u"default"), nullptr);  // present without a value
  EXPECT_EQ(p.doc->GetTypeAttribute(), 7);
  struct BoolCase {
    const char16_t* name;
    bool defaultValue;
    bool expected;
  };
  for (BoolCase c : {BoolCase{u"b1", false, true}, BoolCase{u"b2", true, false}, BoolCase{u"b3", true, false},
                     BoolCase{u"b4", true, false}, BoolCase{u"b5", true, true}, BoolCase{u"b6", false, true},
                     BoolCase{u"absent", true, true}}) {
    EXPECT_EQ(p.doc->GetBoolAttribute(c.name, c.defaultValue), c.expected) << Utf8(c.name);
  }
}

TEST(XmlNode, RectAttribute) {
  struct Case {
    const char* value;  // nullptr: no attribute
    bool result;
    IKwRect rect;
  };
  const Case cases[] = {
      {"10, 20,300,400", true, {10, 20, 300, 400}},
      {"\t-5,\t-6, 7, 8,junk", true, {-5, -6, 7, 8}},
      {"0,0,0,0", false, {0, 0, 0, 0}},
      {"5,5,5,9", false, {5, 5, 5, 9}},  // read, but empty
      {"1,2,3", false, {}},
      {"1,2,3,", false, {}},             // a fourth field of nothing
      {"1,x,3,4", false, {}},
      {"1, 0 ,3,4", false, {}},          // zero from a field that is not all digits
      {"", false, {}},
      {nullptr, false, {}},
  };
  for (const Case& c : cases) {
    std::string xml = c.value ? std::string("<R WindowRect=\"") + c.value + "\"/>" : "<R/>";
    Parsed p(xml);
    IKwRect r{1, 1, 1, 1};
    EXPECT_EQ(p.doc->GetRectAttribute(r), c.result) << xml;
    EXPECT_EQ(r.left, c.rect.left) << xml;
    EXPECT_EQ(r.top, c.rect.top) << xml;
    EXPECT_EQ(r.right, c.rect.right) << xml;
    EXPECT_EQ(r.bottom, c.rect.bottom) << xml;
  }
}
