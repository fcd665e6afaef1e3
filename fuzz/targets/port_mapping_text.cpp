// The PortMap element of a profile (XML of any content, the element found
// at the top or as Local/PortMap) through the editor's mapping list.
// Properties: every row's data word carries its type (0 or 1) and the low
// 24 bits of its local port; the rows are sorted by local port; writing the
// list back and reading it again gives the same rows, and keeps every child
// the list does not show; the dialog's values of a row, put back, keep its
// host and type.

#include <string>
#include <vector>

#include "app/model/port_map_list.h"
#include "foundation/byte_string.h"
#include "foundation/xml_file.h"
#include "fuzz/support/fuzz_check.h"
#include "platform/wide_to_int.h"

using namespace qvn;

namespace {

int32_t CountChildren(const IKwXmlNode* node) {
  int32_t n = 0;
  for (const IKwXmlNode* c = node->firstChild; c; c = c->nextSibling) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IKwByteString bytes;
  bytes.AppendBytes(data, int32_t(size));
  IKwXmlNode* doc = nullptr;
  ParseXmlDocument(doc, bytes);
  IKwXmlNode* portMap = IKwXmlNode::FindPath(doc, u"PortMap", nullptr, false);
  if (!portMap) portMap = IKwXmlNode::FindPath(doc, u"QuorvaneProfile/Local/PortMap", nullptr, false);
  if (!portMap) {
    FreeXmlDocument(doc);
    return 0;
  }

  PortMapList list;
  list.ReadPortMap(portMap);
  uint32_t previous = 0;
  for (const PortListRow& row : list.Rows()) {
    uint32_t type = row.data >> 24;
    FUZZ_CHECK(type <= 1);
    FUZZ_CHECK((row.data & 0xFFFFFF) == (uint32_t(_wtoi(row.localPort.c_str())) & 0xFFFFFF));
    FUZZ_CHECK((row.data & 0xFFFFFF) >= previous);
    previous = row.data & 0xFFFFFF;
  }

  int32_t childrenBefore = CountChildren(portMap);
  int32_t unshown = childrenBefore - list.Count();
  list.WritePortMap(portMap);
  FUZZ_CHECK(CountChildren(portMap) == list.Count() + unshown);
  PortMapList again;
  again.ReadPortMap(portMap);
  FUZZ_CHECK(again.Count() == list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    FUZZ_CHECK(again.Rows()[size_t(i)].destination == list.Rows()[size_t(i)].destination);
    FUZZ_CHECK(again.Rows()[size_t(i)].data == list.Rows()[size_t(i)].data);
  }

  // The dialog's values of each row, put back unchanged.
  for (int32_t i = 0; i < list.Count(); ++i) {
    PortItemData item = list.RowData(i);
    int32_t row = list.Replace(i, item);
    FUZZ_CHECK(row >= 0 && row < list.Count());
    const std::u16string& shown = list.Rows()[size_t(row)].destination;
    if (item.type == kPortTypeDynamic) {
      FUZZ_CHECK(shown == kDynamicDestinationText);
    } else {
      FUZZ_CHECK(shown.substr(0, item.host.size()) == item.host);
    }
  }
  FreeXmlDocument(doc);
  return 0;
}
