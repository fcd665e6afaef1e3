#pragma once
// The profile editor's settings grid: its 31-row table, the categories it
// opens expanded, and the choices of the bind address.

#include <cstdint>
#include <string>
#include <vector>

#include "app/model/grid_item.h"

namespace qvn {

extern const GridRow kProfileGridRows[31];
extern const int32_t kProfileGridExpanded[9];

// The bind-address choice that stands for "0.0.0.0".
inline constexpr char16_t kAnyAddressText[] = u"(Any available IP)";
inline constexpr char16_t kLoopbackAddressText[] = u"127.0.0.1";

// The choices of the bind address: the local addresses in the order given,
// then "(Any available IP)", all with data 0.
void FillBindAddressChoices(IKwGrid& grid, const std::vector<std::u16string>& localAddresses);

class MemoryGrid;
// The profile grid in memory, built and prepared as the editor's window
// builds its own: the rows with the catalogue's initialiser, the bind
// choices, the expanded categories.
void BuildProfileMemoryGrid(MemoryGrid& grid, const std::vector<std::u16string>& localAddresses);

}  // namespace qvn
