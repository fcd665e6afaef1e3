#pragma once
// PortMapList: the profile editor's list of port mappings. It is the
// editing copy of the profile's Local/PortMap element: read when the editor
// opens, written back when it saves. Each row shows the local port and the
// destination ("host:port", or the dynamic text) and carries a data word:
// bits 0-23 the local port, bits 24-31 the type.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/port_item.h"
#include "foundation/xml_node.h"

namespace qvn {

struct PortListRow {
  std::u16string localPort;
  std::u16string destination;
  uint32_t data = 0;
  bool selected = false;
};

class PortMapList {
 public:
  // Fills the list from the Port children of portMap (nothing for none),
  // sorted by local port; mappings of equal ports keep their file order.
  void ReadPortMap(const IKwXmlNode* portMap);
  // Replaces the Port children of portMap by the rows, in list order.
  // Children the list does not show (other elements, Port entries of an
  // unknown type) are kept, after the rows.
  void WritePortMap(IKwXmlNode* portMap) const;

  const std::vector<PortListRow>& Rows() const { return rows_; }
  int32_t Count() const { return int32_t(rows_.size()); }

  // A new row from the dialog's values; it becomes the only selected row.
  // Gives its index after sorting.
  int32_t Add(const PortItemData& item);
  // The dialog's values for a row: a static destination splits at its last
  // ":" (host before it, the port after it; without one the whole text is
  // the host and the port 0).
  PortItemData RowData(int32_t row) const;
  // Refills a row from the dialog's values; gives its index after sorting.
  int32_t Replace(int32_t row, const PortItemData& item);

  void SetSelected(int32_t row, bool selected);
  void SelectOnly(int32_t row);
  int32_t SelectedCount() const;
  // The selected row when exactly one is selected, else -1.
  int32_t SingleSelection() const;
  void RemoveSelected();
  void RemoveAll() { rows_.clear(); }

  // Toolbar states: Add is always on.
  bool CanEdit() const { return SelectedCount() == 1; }
  bool CanRemoveSelected() const { return SelectedCount() > 0; }
  bool CanRemoveAll() const { return !rows_.empty(); }

 private:
  // Stable sort by local port; gives the new index of the row at `follow`.
  int32_t Sort(int32_t follow);
  static void Fill(PortListRow& row, const PortItemData& item);

  std::vector<PortListRow> rows_;
};

}  // namespace qvn
