/*
 * Moves the program options between a property grid and the options file below a home folder.
 * Start shows the current home and loads its options; choosing another home reloads the grid from
 * there, and saving writes the grid into the folder named in its home item. homeText_ is the home
 * last loaded or saved, kept without the application folder's own name where this class derives it
 * from a chosen or typed path.
 */
#include "app/model/options_editor.h"

#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/model/options_exchange.h"
#include "app/model/options_file.h"
#include "app/model/text_convert.h"
#include "foundation/file_paths.h"
#include "foundation/wide_string.h"
#include "platform/file_system.h"

namespace qvn {

OptionsEditor::OptionsEditor(IKwGrid& grid, const CAppSettings& settings) : grid_(grid), settings_(settings) {}

std::u16string OptionsEditor::StripAppFolder(const std::u16string& path) const {
  IKwWideString text(path.c_str());
  // "/data/Quorvane/" names the same folder as "/data/Quorvane".
  while (text.length > 1 && text.GetString()[text.length - 1] == u'/') text.SetLength(text.length - 1);
  settings_.StripAppFolderName(text);
  return text.GetString();
}

// An empty home falls back to the application folder from the settings. Otherwise "/data/" is
// trimmed to "/data", gets one slash back and then folderName.
std::u16string OptionsEditor::OptionsFolder(const std::u16string& home) const {
  if (home.empty()) {
    IKwWideString folder;
    settings_.GetFolderPath(folder, kAppFolderKind);
    return folder.GetString();
  }
  std::u16string base = StripAppFolder(home);
  if (base.empty() || base.back() != u'/') base += u'/';
  return base + settings_.folderName;
}

void OptionsEditor::Start() {
  IKwWideString home;
  settings_.GetFolderPath(home, kHomeFolderKind);
  homeText_ = home.GetString();
  if (IKwGridItem* item = grid_.FindItem(kItemHomeFolder)) item->SetValue(homeText_.c_str());
  LoadOptions();
}

void OptionsEditor::LoadOptions() {
  const std::u16string path = OptionsFolder(homeText_) + u"/" + kOptionsFileName;
  OptionsDocument options;
  // A file that cannot be loaded counts as empty options, so the grid is still filled.
  if (!options.Load(path.c_str())) options.MakeEmpty();
  ExchangeOptions(options.Root(), grid_, false);
  // Runs after the exchange, because the dependent items follow the proxy type just loaded.
  UpdateDependentItems(&grid_, kItemProxyType, nullptr);
}

// On failure it returns false with a text for the user in message, and homeText_ keeps its old
// value.
bool OptionsEditor::SaveOptions(std::u16string& message) {
  IKwGridItem* item = grid_.FindItem(kItemHomeFolder);
  std::u16string text = item ? item->ValueText() : std::u16string();
  if (text.empty()) {
    message = StringResource(kInvalidHomeFolderText);
    return false;
  }
  const std::u16string home = StripAppFolder(text);
  const std::u16string folder = OptionsFolder(home);
  CreateDirectoryPath(folder.c_str());
  // The attributes decide, not the result of the creation: an existing folder passes, while a
  // plain file of that name is refused.
  uint32_t attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    message = StringResource(kInvalidHomeFolderText) + u"\n(" + folder + u")";
    return false;
  }
  const std::u16string path = folder + u"/" + kOptionsFileName;
  OptionsDocument options;
  if (!options.Load(path.c_str())) {
    message = StringResource(kFileWriteFailedText);
    return false;
  }
  ExchangeOptions(options.Root(), grid_, true);
  if (!options.Save(path.c_str())) {
    message = StringResource(kFileWriteFailedText);
    return false;
  }
  homeText_ = home;
  return true;
}

std::u16string OptionsEditor::ChosenHome(const char16_t* selected) const {
  return StripAppFolder(selected ? selected : u"");
}

// Expects a path already stripped, as ChosenHome gives it. Reloading replaces what the grid showed
// for the previous home.
void OptionsEditor::TakeHomeFolder(const std::u16string& chosen) {
  homeText_ = chosen;
  if (IKwGridItem* item = grid_.FindItem(kItemHomeFolder)) item->SetValue(chosen.c_str());
  LoadOptions();
}

// Works from the text now in the grid, which may differ from homeText_ until it is saved.
std::u16string OptionsEditor::ShownFolder() const {
  IKwGridItem* item = grid_.FindItem(kItemHomeFolder);
  std::u16string base = StripAppFolder(item ? item->ValueText() : std::u16string());
  if (base.empty() || base.back() != u'/') base += u'/';
  return base + settings_.folderName;
}

}  // namespace qvn
