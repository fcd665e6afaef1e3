#include "res/string_rows.h"

namespace qvn {
namespace {

// The application object, the main window, its menus, session display and session control. Sorted by id.
constexpr StringRow kRows[] = {
    {501, u"Invalid home folder path."},
    {755, u"Copy Local Access IP"},
    {1051, u"Local Access Point"},
    {1052, u"IP Address"},
    {1060, u"Connection Details"},
    {1512, u"Connection Log"},
};

}  // namespace

const StringBlock kMainWindowStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
