// The string table is kept in one block per area of the program; a wrong
// order inside a block hides texts from the binary search, and an id in two
// blocks would show whichever block comes first.

#include <gtest/gtest.h>

#include <map>

#include "res/string_rows.h"
#include "res/string_table.h"

namespace qvn {
namespace {

TEST(StringBlocks, EachBlockIsSortedAndNoIdIsInTwoBlocks) {
  std::map<uint32_t, size_t> owner;
  for (size_t b = 0; b < kStringBlockCount; ++b) {
    const StringBlock& block = *kStringBlocks[b];
    for (size_t i = 0; i < block.count; ++i) {
      const StringRow& row = block.rows[i];
      if (!row.text) continue;  // a block's placeholder row
      if (i > 0) {
        EXPECT_LT(block.rows[i - 1].id, row.id) << "block " << b << " out of order at id " << row.id;
      }
      auto [it, added] = owner.emplace(row.id, b);
      EXPECT_TRUE(added) << "id " << row.id << " is in blocks " << it->second << " and " << b;
      EXPECT_EQ(FindStringResource(row.id), row.text) << "id " << row.id;
    }
  }
}

}  // namespace
}  // namespace qvn
