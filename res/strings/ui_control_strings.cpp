#include "res/string_rows.h"

namespace qvn {
namespace {

// The controls: message box and input dialog buttons, log panel, port list, task panel, tray, folder tree, file dialogs. Sorted by id.
constexpr StringRow kRows[] = {
    // Button captions; a button's id is also the result its press gives.
    {1, u"OK"},
    {2, u"Cancel"},
    {3, u"Abort"},
    {4, u"Retry"},
    {5, u"Ignore"},
    {6, u"Yes"},
    {7, u"No"},
    {10, u"Try Again"},
    {11, u"Continue"},
};

}  // namespace

const StringBlock kUiControlStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
