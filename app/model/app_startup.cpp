#include "app/model/app_startup.h"

#include <string_view>

#include "foundation/home_folder_setting.h"

namespace qvn {

void StripSchemePrefix(IKwWideString& profile) {
  const char16_t* text = profile.GetString();
  for (int32_t i = 0; i + 3 <= profile.length; ++i) {
    if (text[i] == u':' && text[i + 1] == u'/' && text[i + 2] == u'/') {
      int32_t rest = i + 3;
      while (rest < profile.length && text[rest] == u' ') ++rest;
      IKwWideString name;
      name.Assign(text + rest, profile.length - rest);
      profile = std::move(name);
      return;
    }
  }
}

void ProcessStartupArguments(AppContext& app, const char16_t* argument, IKwWideString& profile) {
  app.settings.InitFromCommandLine(argument, profile);
  // No window exists yet: a box of the cryptographic engine has no owner.
  app.LoadOptions(nullptr);
  if (!profile.IsEmpty()) StripSchemePrefix(profile);
}

bool ApplyHomeFolderChange(AppContext& app, const char16_t* newHome, void* owner) {
  IKwWideString previous;
  previous.CopyFrom(app.settings.homePath);
  if (!app.settings.SetHomeFolder(newHome) && newHome && newHome[0]) {
    // SetHomeFolder has fallen back to the default folder; the program
    // would go on reading and writing a folder nobody chose.
    app.settings.homePath = std::move(previous);
    return false;
  }
  app.LoadOptions(owner);
  const IKwWideString& now = app.settings.homePath;
  if (std::u16string_view(now.GetString(), size_t(now.length)) !=
      std::u16string_view(previous.GetString(), size_t(previous.length)))
    WriteHomeFolderSetting(now, app.settings.userFolders);
  return true;
}

}  // namespace qvn
