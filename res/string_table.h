#pragma once
// The program's string table: texts by numeric id, as the resource file of the
// Windows build held them. Ids follow the captions used by the dialogs and the
// property grids.

#include <cstdint>

namespace qvn {

// The text for an id, or an empty pointer when the table has none.
const char16_t* FindStringResource(uint32_t id);

}  // namespace qvn
