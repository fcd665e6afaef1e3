#include "res/string_rows.h"

namespace qvn {
namespace {

// The application object, the main window, its menus, session display and session control. Sorted by id.
constexpr StringRow kRows[] = {
    {0, nullptr},  // placeholder, never matched: replace with the first row
};

}  // namespace

const StringBlock kMainWindowStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
