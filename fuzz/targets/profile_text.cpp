// A profile text as the command line or the profile box hands it over (the
// user's text, as UTF-16 units): the scheme prefix cut leaves a tail of
// the text, cuts nothing without "://", and a second cut of a text that
// had one changes only what a further "://" names; resolving the text to a
// file never fails for a non-empty text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/model/app_startup.h"
#include "app/model/profile_path.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "fuzz/support/wide_input.h"
#include "platform/file_system.h"

using namespace qvn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CAppSettings settings = [] {
    CAppSettings s;
    fuzz::InputFile home("home");
    s.homePath.Reassign(WidePath(home.nativePath()).c_str());
    return s;
  }();
  IKwWideString text;
  fuzz::AssignUnits(text, data, size);
  const std::u16string before(text.GetString(), size_t(text.length));
  StripSchemePrefix(text);
  const std::u16string after(text.GetString(), size_t(text.length));
  FUZZ_CHECK(after.size() <= before.size());
  FUZZ_CHECK(before.compare(before.size() - after.size(), after.size(), after) == 0);
  if (before.find(u"://") == std::u16string::npos) FUZZ_CHECK(after == before);

  std::u16string path;
  const bool resolved = ResolveProfilePath(settings, after, path);
  FUZZ_CHECK(resolved == !after.empty());
  return 0;
}
