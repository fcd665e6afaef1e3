#pragma once
// CLoginAgentDlg: the keys, passwords and answers the Login Agent holds for
// the running program, with the on/off switch. Keys added from files enter
// the store at once; OK makes removals and the switch final, Cancel takes
// the added keys out again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/model/login_agent_session.h"
#include "ui/size_grip.h"

class wxListCtrl;

namespace qvn {

class AppContext;
class IKwStaticToolBar;

inline constexpr int kLoginAgentListId = 100;
inline constexpr int kLoginAgentSwitchId = 1510;
inline constexpr int kAddAgentKeysId = 1702;
inline constexpr int kRemoveSelectedEntriesId = 1703;
inline constexpr int kRemoveAllEntriesId = 1704;

class CLoginAgentDlg : public wxDialog {
 public:
  CLoginAgentDlg(wxWindow* owner, AppContext& app);
  ~CLoginAgentDlg() override;

  // Runs the dialog: OK makes the changes final, Cancel, Escape and the
  // close box undo them. Gives 1 or 2.
  int DoModal();

  // The files the user picks for "Add"; the file dialog by default. Tests
  // give their own.
  std::function<std::vector<std::u16string>(wxWindow* owner, const std::u16string& folder)> chooseKeyFiles;

  wxListCtrl* list() const { return list_; }
  IKwStaticToolBar* toolBar() const { return toolBar_; }
  const LoginAgentSession& session() const { return session_; }

  // The command handlers, also for tests.
  void AddKeys();
  void RemoveSelected();
  void RemoveAll();
  void ToggleSwitch();

 private:
  void Finish(int result);
  void FillList();
  void RecalcLayout();
  void UpdateCommands();

  AppContext& app_;
  LoginAgentSession session_;
  IKwStaticToolBar* toolBar_ = nullptr;
  wxListCtrl* list_ = nullptr;
  IKwHeldWindow grip_;
};

// The main window's entry.
void RunLoginAgentDialog(wxWindow* owner, AppContext& app);

// The file dialog of "Add": several private or public key files of the
// folder; empty when cancelled.
std::vector<std::u16string> ChooseKeyFilesWithDialog(wxWindow* owner, const std::u16string& folder);

}  // namespace qvn
