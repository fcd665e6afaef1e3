/*
 * Finds a text by running a binary search in each block in turn. The rows of a block must be
 * sorted by id, or existing ids can be missed.
 */
#include "res/string_table.h"

#include <algorithm>

#include "res/string_rows.h"

namespace qvn {

const StringBlock* const kStringBlocks[] = {&kEngineStrings, &kUiControlStrings, &kMainWindowStrings,
                                            &kProfileEditorStrings, &kToolDialogStrings};
const size_t kStringBlockCount = sizeof(kStringBlocks) / sizeof(kStringBlocks[0]);

const char16_t* FindStringResource(uint32_t id) {
  for (const StringBlock* block : kStringBlocks) {
    const StringRow* end = block->rows + block->count;
    const StringRow* it = std::lower_bound(block->rows, end, id,
                                           [](const StringRow& row, uint32_t key) { return row.id < key; });
    // A missing id makes lower_bound stop at the next larger one, so the ids are compared too.
    if (it != end && it->id == id) return it->text;
  }
  return nullptr;
}

}  // namespace qvn
