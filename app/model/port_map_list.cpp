/*
 * Holds port mappings as display rows and converts them to and from XML and the dialog's
 * PortItemData. The type is read back from a row's data word, but the ports are read back from its
 * texts; the port in the data word serves as the sort key. Reading, Add and Replace end in Sort,
 * so row indexes kept from before such a call may no longer fit.
 */
#include "app/model/port_map_list.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "app/model/text_convert.h"
#include "platform/wide_to_int.h"

namespace qvn {

namespace {

constexpr uint32_t kLocalPortMask = 0xFFFFFF;
constexpr int kTypeShift = 24;

// Local port 1080 with the dynamic type 1 gives 0x01000438. The mask keeps a larger number from
// spilling into the type bits.
uint32_t DataWord(int32_t localPort, int32_t type) {
  return (uint32_t(localPort) & kLocalPortMask) | (uint32_t(type) << kTypeShift);
}

// Reading and writing share this test, so the entries that are replaced on saving are those that
// were shown. If the two differed, an entry could be lost or written twice.
bool IsShownPort(const IKwXmlNode& child) {
  if (!child.name || std::u16string_view(child.name) != u"Port") return false;
  int32_t type = child.GetTypeAttribute();
  return type == kPortTypeStatic || type == kPortTypeDynamic;
}

// A static destination as the list shows it. A text without ":" whose
// leading digits give a port is that port on localhost, as the session
// reads it; any other text stays as it stands, so a host typed without its
// port is not lost.
std::u16string StaticDestination(const char16_t* dest) {
  if (!dest || !dest[0]) return u"";
  std::u16string_view text(dest);
  if (text.find(u':') != text.npos) return std::u16string(text);
  int32_t port = _wtoi(dest);
  if (port > 0) return u"localhost:" + FormatInt("%d", port);
  return std::u16string(text);
}

}  // namespace

void PortMapList::ReadPortMap(const IKwXmlNode* portMap) {
  rows_.clear();
  if (!portMap) return;
  for (const IKwXmlNode* child = portMap->firstChild; child; child = child->nextSibling) {
    if (!IsShownPort(*child)) continue;
    int32_t type = child->GetTypeAttribute();
    // A negative port becomes 0 before it goes into the text and the data word, so both agree.
    int32_t local = std::max(child->GetIntAttribute(u"Local", 0), 0);
    PortListRow row;
    row.localPort = FormatInt("%d", local);
    row.destination = type == kPortTypeDynamic ? kDynamicDestinationText
                                               : StaticDestination(child->GetAttribute(u"DestAddr", nullptr));
    row.data = DataWord(local, type);
    rows_.push_back(std::move(row));
  }
  Sort(-1);
}

void PortMapList::WritePortMap(IKwXmlNode* portMap) const {
  if (!portMap) return;
  // Take out the children the list does not show, drop the rest, write the
  // rows, and put the kept children back after them.
  IKwXmlNode* kept = nullptr;
  IKwXmlNode** keptTail = &kept;
  // The link is the pointer that leads to the current child, so the first child needs no special
  // case. After a child is taken out the link stays put, since it already leads to the next one.
  IKwXmlNode** link = &portMap->firstChild;
  while (IKwXmlNode* child = *link) {
    if (IsShownPort(*child)) {
      link = &child->nextSibling;
      continue;
    }
    *link = child->nextSibling;
    child->nextSibling = nullptr;
    *keptTail = child;
    keptTail = &child->nextSibling;
  }
  // Only the shown entries are still attached here, so the kept ones escape the deletion.
  portMap->DeleteChildren();
  for (const PortListRow& row : rows_) {
    uint32_t type = row.data >> kTypeShift;
    if (type != uint32_t(kPortTypeStatic) && type != uint32_t(kPortTypeDynamic)) continue;
    IKwXmlNode* port = portMap->AppendChild();
    port->SetTypeAttribute(type);
    port->SetIntAttribute(u"Local", _wtoi(row.localPort.c_str()));
    if (type == uint32_t(kPortTypeStatic)) port->SetAttribute(u"DestAddr", row.destination.c_str());
  }
  IKwXmlNode** end = &portMap->firstChild;
  while (*end) end = &(*end)->nextSibling;
  *end = kept;
}

void PortMapList::Fill(PortListRow& row, const PortItemData& item) {
  row.localPort = item.localPort;
  row.destination = item.type == kPortTypeDynamic ? std::u16string(kDynamicDestinationText)
                                                  : item.host + u":" + FormatInt("%d", std::max(item.port, 0));
  row.data = DataWord(_wtoi(item.localPort.c_str()), item.type);
}

int32_t PortMapList::Add(const PortItemData& item) {
  PortListRow row;
  Fill(row, item);
  // Put in front because the sort is stable: among rows with the same local port the new one comes
  // first.
  rows_.insert(rows_.begin(), std::move(row));
  SelectOnly(0);
  return Sort(0);
}

PortItemData PortMapList::RowData(int32_t row) const {
  PortItemData item;
  if (row < 0 || row >= Count()) return item;
  const PortListRow& r = rows_[size_t(row)];
  item.type = int32_t(r.data >> kTypeShift);
  item.localPort = r.localPort;
  if (item.type == kPortTypeDynamic) return item;
  // The last colon is used so that a host may contain colons: "a:b:80" gives host "a:b" and port
  // 80.
  size_t colon = r.destination.rfind(u':');
  if (colon == std::u16string::npos) {
    item.host = r.destination;
  } else {
    item.host = r.destination.substr(0, colon);
    item.port = _wtoi(r.destination.c_str() + colon + 1);
  }
  return item;
}

int32_t PortMapList::Replace(int32_t row, const PortItemData& item) {
  if (row < 0 || row >= Count()) return -1;
  // Filling leaves the selected flag alone, so an edited row stays selected when it moves.
  Fill(rows_[size_t(row)], item);
  return Sort(row);
}

void PortMapList::SetSelected(int32_t row, bool selected) {
  if (row >= 0 && row < Count()) rows_[size_t(row)].selected = selected;
}

void PortMapList::SelectOnly(int32_t row) {
  for (int32_t i = 0; i < Count(); ++i) rows_[size_t(i)].selected = i == row;
}

int32_t PortMapList::SelectedCount() const {
  return int32_t(std::count_if(rows_.begin(), rows_.end(), [](const PortListRow& r) { return r.selected; }));
}

int32_t PortMapList::SingleSelection() const {
  if (SelectedCount() != 1) return -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (rows_[size_t(i)].selected) return i;
  return -1;
}

void PortMapList::RemoveSelected() {
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const PortListRow& r) { return r.selected; }),
              rows_.end());
}

int32_t PortMapList::Sort(int32_t follow) {
  std::vector<size_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indexes are sorted instead of rows, so that the followed row can be recognised by its old
  // index. With local ports 80 and 22 the order becomes 1, 0, and following row 0 gives 1. A
  // follow of -1 matches no row and gives -1.
  std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
    // The type bits are masked out, so a static and a dynamic mapping of the same port count as
    // equal and keep their order.
    return (rows_[a].data & kLocalPortMask) < (rows_[b].data & kLocalPortMask);
  });
  std::vector<PortListRow> sorted;
  sorted.reserve(rows_.size());
  int32_t moved = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    if (int32_t(order[i]) == follow) moved = int32_t(i);
    sorted.push_back(std::move(rows_[order[i]]));
  }
  rows_ = std::move(sorted);
  return moved;
}

}  // namespace qvn
