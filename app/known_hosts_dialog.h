#pragma once
// CSSHKnownHostsDlg: the known server host keys, which the user reviews and
// prunes. "Save" takes the deleted rows' lines out of the file; Cancel (and
// Escape, and the close box) writes nothing.

#include <wx/dialog.h>

#include "app/model/known_hosts_editor.h"
#include "ui/size_grip.h"

class wxButton;
class wxListCtrl;
class wxListEvent;

namespace qvn {

inline constexpr int kKnownHostsListId = 100;
inline constexpr int kDeleteKnownHostsId = 774;

class CSSHKnownHostsDlg : public wxDialog {
 public:
  explicit CSSHKnownHostsDlg(wxWindow* owner);

  // Reads the files; after a failure shows the box and gives false (the
  // dialog is then not shown).
  bool Load(const char16_t* sshFolder, bool ssh2Only);
  // 1 (IDOK) after a successful save, 2 (IDCANCEL) otherwise.
  int DoModal();

  wxListCtrl* list() const { return list_; }
  wxButton* deleteButton() const { return delete_; }
  const KnownHostsEditor& editor() const { return editor_; }

 private:
  void FillList(long focus);
  void RecalcLayout();
  void UpdateDeleteButton();
  void DeleteSelected();
  void OnSave();
  void OnKeyDown(wxListEvent& event);

  KnownHostsEditor editor_;
  wxListCtrl* list_ = nullptr;
  wxButton* save_ = nullptr;
  wxButton* cancel_ = nullptr;
  wxButton* delete_ = nullptr;
  IKwHeldWindow grip_;
};

// The main window's entry: the known hosts of the "ssh" folder.
void RunKnownHostsDialog(wxWindow* owner, const char16_t* sshFolder, bool ssh2Only);

}  // namespace qvn
