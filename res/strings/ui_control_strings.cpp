#include "res/string_rows.h"

namespace qvn {
namespace {

// The controls: message box and input dialog buttons, log panel, port list, task panel, tray, folder tree, file dialogs. Sorted by id.
constexpr StringRow kRows[] = {
    {0, nullptr},  // placeholder, never matched: replace with the first row
};

}  // namespace

const StringBlock kUiControlStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
