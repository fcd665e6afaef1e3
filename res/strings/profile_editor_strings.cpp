#include "res/string_rows.h"

namespace qvn {
namespace {

// The address book, the property-grid items, the algorithm-order dialog, the profile and port-mapping editors. Sorted by id.
constexpr StringRow kRows[] = {
    {0, nullptr},  // placeholder, never matched: replace with the first row
};

}  // namespace

const StringBlock kProfileEditorStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
