#pragma once
// The grid of the port-mapping dialog: its table, how a mapping is shown in
// it, the rule that the type applies, and the values it gives back on OK.
// Nothing is range-checked: the session reader is the strict side.

#include <cstdint>

#include "app/model/grid_item.h"
#include "app/model/port_item.h"

namespace qvn {

extern const GridRow kPortItemGridRows[6];
// The local port a dynamic mapping gets when it has none.
inline constexpr int32_t kDefaultSocksPort = 1080;

// Shows the mapping: the two type choices with the mapping's type current
// (the first when none matches), the local port as a number, the
// destination; then the type rule; the two categories expanded.
void LoadPortItemGrid(IKwGrid& grid, const PortItemData& item);

// After the type changed: a dynamic mapping hides the destination and gets
// port 1080 when its local port is below 1.
void ApplyPortTypeRule(IKwGrid& grid);

// The values on OK; a dynamic mapping has no destination.
PortItemData ReadPortItemGrid(const IKwGrid& grid);

}  // namespace qvn
