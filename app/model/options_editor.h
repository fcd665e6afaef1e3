#pragma once
// The Options dialog without a window: which "options.inx" the grid shows
// (that of the home folder in its first item), loading it into the grid,
// and Save, which writes the grid into the file of the home folder typed
// or chosen and makes that the home text the main window then takes.

#include <string>

#include "app/model/grid_item.h"
#include "foundation/app_settings.h"

namespace qvn {

inline constexpr uint32_t kInvalidHomeFolderText = 501;  // "Invalid home folder path."
inline constexpr uint32_t kFileWriteFailedText = 502;    // "Failed to create or write to file! ..."

class OptionsEditor {
 public:
  // The grid must hold the options rows (kOptionsGridRows).
  OptionsEditor(IKwGrid& grid, const CAppSettings& settings);

  // The home text becomes the current home folder, the home item shows it
  // and the grid shows its options.
  void Start();

  // The grid shows the options of the home text's folder: its values when
  // the file can be read, the defaults otherwise. Nothing is written.
  void LoadOptions();

  // Writes the grid into the options file of the folder in the home item
  // (a last "Quorvane" cut, then created as needed). True when written: the
  // home text is then that folder. Otherwise message is the text to show
  // and nothing was written: an empty or unusable folder, or a file that
  // cannot be written, or one that exists but cannot be read (its content
  // would be lost).
  bool SaveOptions(std::u16string& message);

  // A folder picked in the folder browser, with a last "Quorvane" cut.
  std::u16string ChosenHome(const char16_t* selected) const;
  // True when taking the chosen folder resets the grid, so the user is
  // asked first: it is not the home text.
  bool TakingResets(const std::u16string& chosen) const { return chosen != homeText_; }
  // The chosen folder becomes the home text and the home item's value, and
  // the grid shows its options.
  void TakeHomeFolder(const std::u16string& chosen);

  // The settings folder of the home item's folder, which the "show" button
  // opens.
  std::u16string ShownFolder() const;

  const std::u16string& HomeText() const { return homeText_; }

 private:
  std::u16string StripAppFolder(const std::u16string& path) const;
  std::u16string OptionsFolder(const std::u16string& home) const;

  IKwGrid& grid_;
  const CAppSettings& settings_;
  std::u16string homeText_;
};

}  // namespace qvn
