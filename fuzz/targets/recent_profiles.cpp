// "recent.profiles.inx" of any content: reading gives at most five
// non-empty profile texts with the first one in the box, and pushing the
// entry on top changes nothing. Once the list has been written (over the
// file, so what else it held stays), the file reads back as the tree it
// was written from, and writing and reading it again gives the same list;
// so does a list with a new entry pushed on top.

#include <cstddef>
#include <cstdint>

#include "app/model/recent_profiles.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/saved_xml.h"

using namespace qvn;

namespace {

// Every entry here was read from the file or pushed as plain text, so it
// holds no control unit the XML layer would turn into a blank.
void CheckRoundTrip(RecentProfiles& list, const fuzz::InputFile& file) {
  WriteRecentProfiles(list, file.path());
  FUZZ_CHECK(fuzz::RereadsAsWritten(file.nativePath()));
  RecentProfiles back;
  ReadRecentProfiles(back, file.path());
  FUZZ_CHECK(back.entries == list.entries);
  list = back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InputFile input("recent.profiles.inx");
  input.Write(data, size);
  RecentProfiles list;
  ReadRecentProfiles(list, input.path());
  FUZZ_CHECK(list.entries.size() <= kMaxRecentProfiles);
  for (const std::u16string& e : list.entries) FUZZ_CHECK(!e.empty());
  FUZZ_CHECK(list.entries.empty() ? list.editText.empty() : list.editText == list.entries[0]);
  FUZZ_CHECK(!list.dirty);
  if (!list.entries.empty()) {
    const auto before = list.entries;
    list.Push(before[0]);
    FUZZ_CHECK(list.entries == before && !list.dirty);
  }

  // The first write puts the file into the writer's form; from then on a
  // list comes back as it went.
  WriteRecentProfiles(list, input.path());
  FUZZ_CHECK(fuzz::RereadsAsWritten(input.nativePath()));
  ReadRecentProfiles(list, input.path());
  CheckRoundTrip(list, input);
  list.Push(u"fuzz/new");
  FUZZ_CHECK(list.entries.size() <= kMaxRecentProfiles && list.entries[0] == u"fuzz/new");
  CheckRoundTrip(list, input);
  return 0;
}
