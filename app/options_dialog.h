#pragma once
// CAppConfigDlg: the program's options in one property grid: the home data
// folder, the proxy server and the cryptographic providers, read from and
// saved to "options.inx" of the home folder its first item names. Save
// writes the file and ends the dialog with 1 (the main window then takes the
// home folder and the options); Cancel writes nothing.

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "app/model/options_editor.h"
#include "app/wx_grid_view.h"
#include "ui/size_grip.h"

class wxPropertyGridEvent;

namespace qvn {

class AppContext;

inline constexpr int kOptionsGridId = 100;

class CAppConfigDlg : public wxDialog {
 public:
  CAppConfigDlg(wxWindow* owner, AppContext& app);
  ~CAppConfigDlg() override;

  // 1 after Save, 2 otherwise.
  int DoModal();
  // The home folder the options were saved under (read after Save).
  const std::u16string& HomeText() const { return editor_.HomeText(); }

  // The folder browser of button 760: the chosen folder, empty when
  // cancelled; a folder dialog by default. Tests give their own.
  std::function<std::u16string(wxWindow* owner, const std::u16string& start)> chooseFolder;
  // Opens a folder for button 761; ShellOpen by default.
  std::function<void(const std::u16string& folder)> showFolder;

  wxPropertyGrid* grid() const { return grid_; }
  IKwGrid& view() { return view_; }

  // The handlers of the buttons and of a changed item, also for tests.
  void OnSave();
  void OnHomeFolderButton(int id);

 private:
  void RecalcLayout(bool measure);
  void OnGridChanged(wxPropertyGridEvent& event);

  AppContext& app_;
  wxPropertyGrid* grid_;
  WxGridView view_;
  OptionsEditor editor_;
  IKwHeldWindow grip_;
};

// The main window's entry: kOptionsSaved with the saved home folder in
// homeText, 2 when nothing was saved.
int32_t RunOptionsDialog(wxWindow* owner, AppContext& app, IKwWideString& homeText);

// A folder dialog starting in start, with the instruction text of the home
// folder; the chosen folder, empty when cancelled.
std::u16string ChooseHomeFolderWithDialog(wxWindow* owner, const std::u16string& start);

}  // namespace qvn
