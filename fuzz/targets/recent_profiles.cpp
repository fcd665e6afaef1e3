// "recent.profiles.inx" of any content: reading gives at most five
// non-empty profile texts with the first one in the box, and pushing the
// entry on top changes nothing. Once the list has been written (over the
// file, so what else it held stays), writing and reading it again gives
// the same list; so does a list with a new entry pushed on top.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/model/recent_profiles.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"

using namespace qvn;

namespace {

bool Plain(const std::vector<std::u16string>& entries) {
  // Control characters in an attribute are the XML layer's to normalise.
  return std::all_of(entries.begin(), entries.end(), [](const std::u16string& e) {
    return std::none_of(e.begin(), e.end(), [](char16_t c) { return c < 0x20; });
  });
}

void CheckRoundTrip(RecentProfiles& list, const char16_t* path) {
  WriteRecentProfiles(list, path);
  RecentProfiles back;
  ReadRecentProfiles(back, path);
  FUZZ_CHECK(back.entries.size() == list.entries.size());
  if (Plain(list.entries)) FUZZ_CHECK(back.entries == list.entries);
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
  ReadRecentProfiles(list, input.path());
  CheckRoundTrip(list, input.path());
  list.Push(u"fuzz/new");
  FUZZ_CHECK(list.entries.size() <= kMaxRecentProfiles && list.entries[0] == u"fuzz/new");
  CheckRoundTrip(list, input.path());
  return 0;
}
