#include "res/string_table.h"

#include <algorithm>
#include <iterator>

namespace qvn {
namespace {

struct StringRow {
  uint32_t id;
  const char16_t* text;
};

// Sorted by id.
constexpr StringRow kStrings[] = {
    {754, u"Session Info"},
};

}  // namespace

const char16_t* FindStringResource(uint32_t id) {
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const StringRow& row, uint32_t key) { return row.id < key; });
  return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}

}  // namespace qvn
