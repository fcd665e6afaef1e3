// The profile editor's port-mapping list and the port-mapping dialog's
// grid: reading and writing PortMap, the rows' texts and data words, the
// toolbar states, and the dialog's type rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/grid_item_ids.h"
#include "app/model/memory_grid.h"
#include "app/model/port_item_grid.h"
#include "app/model/port_map_list.h"
#include "foundation/byte_string.h"
#include "foundation/xml_file.h"
#include "platform/code_page.h"

using namespace qvn;

namespace {

struct Tree {
  IKwXmlNode* doc = nullptr;
  explicit Tree(const char* xml) {
    IKwByteString bytes;
    bytes.AssignCString(xml);
    ParseXmlDocument(doc, bytes);
  }
  ~Tree() { FreeXmlDocument(doc); }
  IKwXmlNode* portMap() const { return IKwXmlNode::FindPath(doc, u"PortMap", nullptr, false); }
  // Every child of PortMap as name and attributes, in order.
  std::vector<std::string> Children() const {
    std::vector<std::string> out;
    for (IKwXmlNode* c = portMap()->firstChild; c; c = c->nextSibling) {
      IKwByteString line;
      line.AppendWideString(c->name, CP_UTF8);
      for (IKwXmlAttribute* a = c->firstAttribute; a; a = a->next) {
        line.Append(" ");
        line.AppendWideString(a->name, CP_UTF8);
        line.Append("=");
        line.AppendWideString(a->value ? a->value : u"", CP_UTF8);
      }
      out.push_back(line.GetString());
    }
    return out;
  }
};

std::vector<std::pair<std::u16string, std::u16string>> Texts(const PortMapList& list) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  for (const PortListRow& r : list.Rows()) out.emplace_back(r.localPort, r.destination);
  return out;
}

}  // namespace

TEST(PortMapList, ReadsWhatTheListShowsAndWritesItBackKeepingTheRest) {
  Tree tree(
      "<PortMap>"
      "<Port Type=\"0\" Local=\"8080\" DestAddr=\"db:5432\"/>"
      "<Port Type=\"1\" Local=\"1080\" DestAddr=\"not shown\"/>"
      "<Port Type=\"2\" Local=\"9\"/>"
      "<Other Note=\"x\"/>"
      "<Port Type=\"0\" Local=\"3389\" DestAddr=\"3389\"/>"
      "<Port Type=\"0\" Local=\"2000\" DestAddr=\"fileserver\"/>"
      "<Port Type=\"0\" DestAddr=\"nolocal:1\"/>"
      "<Port Type=\"0\" Local=\"-5\" DestAddr=\"negative:1\"/>"
      "<Port Type=\"0\" Local=\"8080\" DestAddr=\"second:80\"/>"
      "<Port Type=\"0\" Local=\"443\"/>"
      "</PortMap>");
  PortMapList list;
  list.ReadPortMap(tree.portMap());
  using Row = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(Texts(list), (std::vector<Row>{
                             {u"0", u"nolocal:1"},
                             {u"0", u"negative:1"},
                             {u"443", u""},
                             {u"1080", u"Dynamic (SOCKS 4/5)"},
                             {u"2000", u"fileserver"},  // a host without a port is kept as it stands
                             {u"3389", u"localhost:3389"},
                             {u"8080", u"db:5432"},
                             {u"8080", u"second:80"},  // equal ports keep the file's order
                         }));
  EXPECT_EQ(list.Rows()[3].data, 1080u | (1u << 24));
  EXPECT_EQ(list.Rows()[6].data, 8080u);

  list.WritePortMap(tree.portMap());
  EXPECT_EQ(tree.Children(), (std::vector<std::string>{
                                 "Port Type=0 Local=0 DestAddr=nolocal:1",
                                 "Port Type=0 Local=0 DestAddr=negative:1",
                                 "Port Type=0 Local=443 DestAddr=",
                                 "Port Type=1 Local=1080",
                                 "Port Type=0 Local=2000 DestAddr=fileserver",
                                 "Port Type=0 Local=3389 DestAddr=localhost:3389",
                                 "Port Type=0 Local=8080 DestAddr=db:5432",
                                 "Port Type=0 Local=8080 DestAddr=second:80",
                                 "Port Type=2 Local=9",  // what the list does not show survives
                                 "Other Note=x",
                             }));

  PortMapList none;
  none.ReadPortMap(nullptr);
  EXPECT_EQ(none.Count(), 0);
  none.WritePortMap(nullptr);
}

TEST(PortMapList, RowsFromTheDialogAndBack) {
  PortMapList list;
  EXPECT_EQ(list.Add(PortItemData{kPortTypeStatic, u"8080", u"db", 5432}), 0);
  EXPECT_EQ(list.Add(PortItemData{kPortTypeDynamic, u"1080", u"ignored", 99}), 0);
  EXPECT_EQ(list.Add(PortItemData{kPortTypeStatic, u"9000", u"fe80::1", -4}), 2);  // a negative port is written as 0
  EXPECT_EQ(list.Add(PortItemData{kPortTypeStatic, u"8080", u"twin", 1}), 1);       // before the older 8080
  using Row = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(Texts(list), (std::vector<Row>{{u"1080", u"Dynamic (SOCKS 4/5)"},
                                            {u"8080", u"twin:1"},
                                            {u"8080", u"db:5432"},
                                            {u"9000", u"fe80::1:0"}}));
  EXPECT_EQ(list.SingleSelection(), 1);  // the new row is the only selected one

  struct Split {
    int32_t row;
    int32_t type;
    std::u16string host;
    int32_t port;
  } splits[] = {{0, kPortTypeDynamic, u"", 0}, {2, kPortTypeStatic, u"db", 5432}, {3, kPortTypeStatic, u"fe80::1", 0}};
  for (const Split& s : splits) {
    PortItemData d = list.RowData(s.row);
    EXPECT_EQ(d.type, s.type);
    EXPECT_EQ(d.host, s.host);
    EXPECT_EQ(d.port, s.port);
  }
  Tree ipv6("<PortMap><Port Type=\"0\" Local=\"1\" DestAddr=\"fe80::1\"/><Port Type=\"0\" Local=\"2\" "
            "DestAddr=\"host\"/></PortMap>");
  PortMapList read;
  read.ReadPortMap(ipv6.portMap());
  EXPECT_EQ(read.RowData(0).host, u"fe80:");  // split at the last ":"
  EXPECT_EQ(read.RowData(0).port, 1);
  EXPECT_EQ(read.RowData(1).host, u"host");
  EXPECT_EQ(read.RowData(1).port, 0);

  // Editing a row may move it; the list stays sorted.
  EXPECT_EQ(list.Replace(0, PortItemData{kPortTypeStatic, u"9500", u"moved", 7}), 3);
  EXPECT_EQ(list.Rows()[3].destination, u"moved:7");
  EXPECT_EQ(list.Replace(17, PortItemData{}), -1);
}

TEST(PortMapList, ToolbarStatesFollowTheSelection) {
  PortMapList list;
  auto states = [&] { return std::vector<bool>{list.CanEdit(), list.CanRemoveSelected(), list.CanRemoveAll()}; };
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
  list.Add(PortItemData{kPortTypeStatic, u"1", u"a", 1});
  list.Add(PortItemData{kPortTypeStatic, u"2", u"b", 2});
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true}));
  list.SetSelected(0, true);
  EXPECT_EQ(states(), (std::vector<bool>{false, true, true}));  // two selected: no Edit
  EXPECT_EQ(list.SingleSelection(), -1);
  list.SelectOnly(-1);
  EXPECT_EQ(states(), (std::vector<bool>{false, false, true}));
  list.RemoveSelected();  // nothing selected, nothing removed
  EXPECT_EQ(list.Count(), 2);
  list.SetSelected(1, true);
  list.RemoveSelected();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Rows()[0].localPort, u"1");
  list.RemoveAll();
  EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
}

TEST(PortItemGrid, TypeRuleAndTheValuesOnOk) {
  struct Case {
    PortItemData shown;
    int32_t pickType;  // the type the user picks, -1: unchanged
    std::u16string localOnOk;
    bool destinationHidden;
    std::u16string hostOnOk;
    int32_t portOnOk;
  } cases[] = {
      {{kPortTypeStatic, u"8080", u"db", 5432}, -1, u"8080", false, u"db", 5432},
      {{kPortTypeStatic, u"0", u"", 0}, kPortTypeDynamic, u"1080", true, u"", 0},     // 0 becomes 1080
      {{kPortTypeStatic, u"2000", u"h", 1}, kPortTypeDynamic, u"2000", true, u"", 0},  // 2000 stays
      {{kPortTypeDynamic, u"-3", u"", 0}, -1, u"1080", true, u"", 0},
      {{kPortTypeDynamic, u"1080", u"", 0}, kPortTypeStatic, u"1080", false, u"", 0},
      {{7, u"12x", u"x", 3}, -1, u"12", false, u"x", 3},  // an unknown type shows the first choice
  };
  for (const Case& c : cases) {
    MemoryGrid grid;
    BuildMemoryGrid(grid, kPortItemGridRows, 6, nullptr);
    LoadPortItemGrid(grid, c.shown);
    IKwGridItem* type = grid.FindItem(kItemPortType);
    ASSERT_EQ(type->GetConstraintCount(), 2);
    EXPECT_EQ(type->GetConstraint(0).text, u"Static");
    EXPECT_EQ(type->GetConstraint(1).text, u"Dynamic (SOCKS 4/5)");
    EXPECT_TRUE(grid.FindItem(kItemPortMapping)->IsExpanded());
    EXPECT_TRUE(grid.FindItem(kItemDestination)->IsExpanded());
    if (c.pickType >= 0) {
      type->SetCurrentConstraint(c.pickType);
      type->SetValue(type->GetConstraint(c.pickType).text.c_str());
      ApplyPortTypeRule(grid);
    }
    EXPECT_EQ(grid.FindItem(kItemDestination)->IsHidden(), c.destinationHidden);
    PortItemData ok = ReadPortItemGrid(grid);
    EXPECT_EQ(ok.localPort, c.localOnOk);
    EXPECT_EQ(ok.host, c.hostOnOk);
    EXPECT_EQ(ok.port, c.portOnOk);
  }
}
