// The options file "options.inx" of any content: reading it gives the
// Login Agent switch, a proxy that names a type 1 to 5, a host and a port
// above 0 (or none), and applies the cryptographic engine's choices
// (provider names from the file are only taken when this machine offers
// them); its box is answered and its text read.

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/app_settings.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "ssh/settings/app_options.h"

using namespace qvn;

namespace {

int32_t AnswerBox(void* owner, const char16_t* text, const char16_t* caption, uint32_t style) {
  (void)owner, (void)style;
  FUZZ_CHECK(text && caption);
  size_t n = 0;
  while (text[n]) ++n;
  return 1;  // IDOK
}

// The home folder of this process's fuzz folder, registered as the
// program's settings; gives the options file's path.
std::string PrepareHome(CAppSettings& settings) {
  fuzz::InputFile home("home");
  settings.homePath.Reassign(WidePath(home.nativePath()).c_str());
  IKwWideString folder;
  settings.GetFolderPath(folder, kAppFolderKind);
  std::error_code error;
  std::filesystem::create_directories(NativePath(folder.GetString()), error);
  FUZZ_CHECK(!error);
  SetMessageBoxHandler(AnswerBox);
  return NativePath(folder.GetString()) + "/options.inx";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CAppSettings settings;
  static const std::string path = PrepareHome(settings);
  FILE* f = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(f && std::fwrite(data, 1, size, f) == size);
  std::fclose(f);

  IKwAppOptions options;
  LoadAppOptions(settings, options, nullptr);
  FUZZ_CHECK((options.optionFlags & ~kOptionLoginAgent) == 0);
  if (const IKwProxySettings* proxy = options.proxySettings.get()) {
    FUZZ_CHECK(proxy->type >= kProxyHttp && proxy->type <= kProxySocks5UserPassword);
    FUZZ_CHECK(proxy->host && *proxy->host && proxy->port > 0);
  }
  return 0;
}
