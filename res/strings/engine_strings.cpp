#include "res/string_rows.h"

namespace qvn {
namespace {

// Texts the engine and the command-line tools look up. Sorted by id.
constexpr StringRow kRows[] = {
    {754, u"Session Info"},
};

}  // namespace

const StringBlock kEngineStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
