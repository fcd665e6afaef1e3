#pragma once
// CAddrBookItemEdit_PortListView: the profile editor's right pane, the
// profile's port mappings in a list under a tool bar (Add, Edit, Remove
// Selected Entry, Remove All). The list is the editing copy of the profile's
// PortMap element: read when the editor opens, written when it saves.

#include <wx/panel.h>

#include "app/model/port_map_list.h"

class wxListCtrl;
class wxListEvent;

namespace qvn {

class IKwStaticToolBar;

inline constexpr int kPortListId = 201;
inline constexpr int kCmdAddPort = 780;
inline constexpr int kCmdEditPort = 781;
inline constexpr int kCmdRemoveSelectedPorts = 782;
inline constexpr int kCmdRemoveAllPorts = 783;

class CAddrBookItemEdit_PortListView : public wxPanel {
 public:
  explicit CAddrBookItemEdit_PortListView(wxWindow* parent);
  ~CAddrBookItemEdit_PortListView() override;

  PortMapList& ports() { return ports_; }
  // Shows the list's rows again (after the editor loaded them).
  void ShowRows();

  wxListCtrl* list() const { return list_; }
  IKwStaticToolBar* toolBar() const { return toolBar_; }

  // The commands, as the tool bar and the list run them.
  void OnAdd();
  void OnEdit();
  void OnRemoveSelected();
  void OnRemoveAll();

 private:
  void UpdateToolBarState();
  void AutoSizeColumns();
  void RecalcLayout();
  void OnSelectionChanged();
  // The editor's title, the caption of the questions.
  std::u16string QuestionCaption() const;

  PortMapList ports_;
  IKwStaticToolBar* toolBar_ = nullptr;
  wxListCtrl* list_ = nullptr;
  // Set while rows are refilled: the list's selection events are not the
  // user's then.
  bool busy_ = false;
};

}  // namespace qvn
