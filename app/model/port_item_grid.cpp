/*
 * Shows a port mapping in the dialog's grid, hides or shows the destination by type, and reads the
 * mapping back. ApplyPortTypeRule takes the type and local port from the grid, so it has to run
 * after both are set and again whenever the type changes.
 */
#include "app/model/port_item_grid.h"

#include <string>

#include "app/model/grid_constraints.h"
#include "app/model/grid_item_ids.h"

namespace qvn {

const GridRow kPortItemGridRows[6] = {
    {kGridRowCategory, kItemPortMapping}, {kGridRowList, kItemPortType},
    {kGridRowNumber, kItemLocalPort},     {kGridRowSubCategory, kItemDestination},
    {kGridRowText, kItemDestinationAddress}, {kGridRowNumber, kItemDestinationPort},
};

void LoadPortItemGrid(IKwGrid& grid, const PortItemData& item) {
  if (IKwGridItem* type = grid.FindItem(kItemPortType)) {
    // Cleared first, so that loading the same grid again does not add the two choices twice.
    type->RemoveAllConstraints();
    type->AddConstraint(u"Static", kPortTypeStatic);
    type->AddConstraint(kDynamicDestinationText, kPortTypeDynamic);
    SelectConstraintByData(uint32_t(item.type), type);
  }
  if (IKwGridItem* local = grid.FindItem(kItemLocalPort)) local->SetValue(item.localPort.c_str());
  if (IKwGridItem* host = grid.FindItem(kItemDestinationAddress)) host->SetValue(item.host.c_str());
  if (IKwGridItem* port = grid.FindItem(kItemDestinationPort)) port->SetNumber(item.port);
  ApplyPortTypeRule(grid);
  for (int32_t id : {kItemPortMapping, kItemDestination}) {
    if (IKwGridItem* category = grid.FindItem(id)) category->SetExpanded(true);
  }
}

void ApplyPortTypeRule(IKwGrid& grid) {
  bool dynamic = GetSelectedConstraintData(grid.FindItem(kItemPortType)) != 0;
  // Called for both types, so that switching back to static brings the destination into view
  // again.
  if (IKwGridItem* destination = grid.FindItem(kItemDestination)) destination->SetHidden(dynamic);
  if (!dynamic) return;
  if (IKwGridItem* local = grid.FindItem(kItemLocalPort)) {
    if (local->GetNumber() < 1) local->SetNumber(kDefaultSocksPort);
    local->SetHidden(false);
  }
}

PortItemData ReadPortItemGrid(const IKwGrid& grid) {
  PortItemData item;
  item.type = int32_t(GetSelectedConstraintData(grid.FindItem(kItemPortType)));
  if (IKwGridItem* local = grid.FindItem(kItemLocalPort)) item.localPort = local->ValueText();
  // The rule only hides the destination items and leaves their values in place; returning here
  // keeps those values out of a dynamic mapping.
  if (item.type == kPortTypeDynamic) return item;
  if (IKwGridItem* host = grid.FindItem(kItemDestinationAddress)) item.host = host->ValueText();
  if (IKwGridItem* port = grid.FindItem(kItemDestinationPort)) item.port = port->GetNumber();
  return item;
}

}  // namespace qvn
