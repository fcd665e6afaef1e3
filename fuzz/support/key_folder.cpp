#include "fuzz/support/key_folder.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/app_settings.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/input_file.h"
#include "platform/file_system.h"

namespace qvn::fuzz {

void PrepareKeyFolder(std::initializer_list<KeyFolderFile> files) {
  static CAppSettings settings;
  InputFile home("home");
  settings.homePath.Reassign(WidePath(home.nativePath()).c_str());
  SetAppSettings(&settings);
  IKwWideString ssh;
  FUZZ_CHECK(GetSshFolderPath(ssh));
  const std::string keys = NativePath(ssh.GetString()) + "keys/";
  std::error_code error;
  std::filesystem::create_directories(keys, error);
  FUZZ_CHECK(!error);
  for (const KeyFolderFile& file : files) {
    FILE* f = std::fopen((keys + file.name).c_str(), "wb");
    FUZZ_CHECK(f && std::fwrite(file.data, 1, file.size, f) == file.size);
    std::fclose(f);
  }
}

}  // namespace qvn::fuzz
