#include "res/string_rows.h"

namespace qvn {
namespace {

// The Login Agent, Options, Known hosts dialogs and the About box. Sorted by id.
constexpr StringRow kRows[] = {
    {0, nullptr},  // placeholder, never matched: replace with the first row
};

}  // namespace

const StringBlock kToolDialogStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
