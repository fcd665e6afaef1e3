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

// The machine's local IPv4 addresses as the bind-address choices show them
// (127.0.0.1 first, then ascending).
std::vector<std::u16string> LocalBindAddressTexts();

// Refills the choices of a key-file item: "<none>", then every key pair of
// the key folder, sorted ignoring case (all with data 0). The item's text is
// not changed.
void FillKeyFileItem(IKwGridItem* item, const char16_t* keyFolder);

class MemoryGrid;
// The profile grid in memory, built and prepared as the editor's window
// builds its own: the rows with the catalogue's initialiser, the bind
// choices, the expanded categories.
void BuildProfileMemoryGrid(MemoryGrid& grid, const std::vector<std::u16string>& localAddresses);

}  // namespace qvn
