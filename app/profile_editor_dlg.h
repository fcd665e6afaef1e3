#pragma once
// CAddrBookItemEditDlg: edits one session profile file in place. Two panes
// side by side: the settings grid (every setting but the port mappings) and
// the port-mapping list. "Save" writes the file and closes; "Cancel" closes
// without writing. Save reads the file again and applies the panes to it,
// so what the editor does not know survives; a file that exists but could
// not be read is never written over.

#include <memory>
#include <string>

#include <wx/panel.h>

#include "app/model/profile_file.h"
#include "app/wx_grid_view.h"
#include "ui/in_house_dialog.h"
#include "ui/size_grip.h"

class wxPropertyGrid;
class wxPropertyGridEvent;

namespace qvn {

class CAddrBookItemEdit_PortListView;
class IKwDialogSplitterWnd;

// The left pane: the profile's settings grid.
class CAddrBookItemEdit_PropertyGridView : public wxPanel {
 public:
  explicit CAddrBookItemEdit_PropertyGridView(wxWindow* parent);

  wxPropertyGrid* grid() const { return grid_; }
  WxGridView& view() { return view_; }

  // Runs the algorithm-order dialog on a list item; 1 when it changed.
  int EditAlgorithmList(IKwGridItem* item);

 private:
  void OnGridChanged(wxPropertyGridEvent& event);
  void OnGridSelected(wxPropertyGridEvent& event);
  void OnItemButton(wxCommandEvent& event);

  wxPropertyGrid* grid_;
  WxGridView view_;
};

class CAddrBookItemEditDlg : public IKwInHouseDialog {
 public:
  explicit CAddrBookItemEditDlg(wxWindow* owner);

  // The profile's full path, set before the dialog runs.
  void SetProfilePath(const std::u16string& path) { path_ = path; }
  // 1 after a successful save, 2 otherwise.
  int DoModal() { return ShowModal(); }

  // Load (false) or save (true) the file; 0 when it could not be written.
  int LoadSaveProfileFile(bool save);

  CAddrBookItemEdit_PropertyGridView* gridPane() const { return gridPane_; }
  CAddrBookItemEdit_PortListView* portPane() const { return portPane_; }
  IKwDialogSplitterWnd* splitter() const { return splitter_; }

 private:
  void OnInitDialog();
  void OnOK();
  void RecalcLayout(bool first);

  std::u16string path_;
  std::unique_ptr<ProfileFile> file_;
  IKwDialogSplitterWnd* splitter_ = nullptr;
  CAddrBookItemEdit_PropertyGridView* gridPane_ = nullptr;
  CAddrBookItemEdit_PortListView* portPane_ = nullptr;
  IKwHeldWindow sizeGrip_;
};

}  // namespace qvn
