#pragma once
// One block of the string table. Each area of the program keeps its texts in
// its own file under res/strings/, sorted by id; ids are unique across blocks
// (a test checks it).

#include <cstddef>
#include <cstdint>

namespace qvn {

struct StringRow {
  uint32_t id;
  const char16_t* text;
};

struct StringBlock {
  const StringRow* rows;
  size_t count;
};

// The blocks, one per file under res/strings/.
extern const StringBlock kEngineStrings;
extern const StringBlock kUiControlStrings;
extern const StringBlock kMainWindowStrings;
extern const StringBlock kProfileEditorStrings;
extern const StringBlock kToolDialogStrings;

// Every block, for the duplicate check.
extern const StringBlock* const kStringBlocks[];
extern const size_t kStringBlockCount;

}  // namespace qvn
