#pragma once
// CAddrBookDlg: the address book, where the user manages the session
// profiles and picks the one to use: the profile folder tree under a tool
// bar (Start, New, Edit, Rename, Clone, Delete, New Folder, Refresh). It
// gives back the chosen profile (Select, or Start to start it at once) or
// nothing (Escape or the close box). Changes on disk stay whatever way the
// dialog ends.

#include <string>

#include "foundation/wide_string.h"
#include "ui/in_house_dialog.h"
#include "ui/size_grip.h"

#include <wx/treebase.h>

class wxButton;
class wxTreeEvent;

namespace qvn {

class AppContext;
class IKwFolderTreeCtrlEx;
class IKwStaticToolBar;

inline constexpr int kProfileTreeId = 200;

class CAddrBookDlg : public IKwInHouseDialog {
 public:
  explicit CAddrBookDlg(wxWindow* owner);
  ~CAddrBookDlg() override;

  // The profile to select at the start (relative, without ".qvn"), and the
  // chosen one at the end (after Select or Start only).
  void SetProfileText(IKwWideString* profile) { profile_ = profile; }
  // 1 (Select), 1501 (Start) or 2 (no choice).
  int DoModal() { return ShowModal(); }

  IKwFolderTreeCtrlEx* tree() const { return tree_; }
  IKwStaticToolBar* toolBar() const { return toolBar_; }

  // The commands, as the tool bar, the keys and the tree run them.
  void RunCommand(int id);

 private:
  void OnInitDialog();
  void RecalcLayout(bool first);
  void UpdateToolBarState();
  void OnCharHook(wxKeyEvent& event);
  void OnTreeActivated(wxTreeEvent& event);

  // The selected item and its kind, when its file or folder is still there;
  // otherwise the tree is read again from disk and none is given.
  wxTreeItemId CheckedSelection(int* kind);
  void ChooseProfile(int result);
  void OnNewProfile();
  void OnEditProfile();
  void OnClone();
  void OnDelete();
  void OnNewFolder();
  void OnRefresh();
  void ShowWriteError();
  void FocusTree();

  IKwWideString* profile_ = nullptr;
  IKwFolderTreeCtrlEx* tree_ = nullptr;
  IKwStaticToolBar* toolBar_ = nullptr;
  wxButton* select_ = nullptr;
  wxTreeItemId editing_;  // the item whose label is being edited
  IKwHeldWindow sizeGrip_;
};

// The address book for the main window's Address Book command.
int32_t RunAddressBook(wxWindow* owner, AppContext& app, IKwWideString& profile);

}  // namespace qvn
