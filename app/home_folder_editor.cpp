/*
 * Puts a pair of buttons beside a property grid's text editor and turns their presses into an
 * event of its own. UseHomeFolderEditor attaches the one shared editor to an item. The grid then
 * calls CreateControls when it opens that item for editing, and OnEvent for what happens in the
 * controls.
 */
#include "app/home_folder_editor.h"

#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>

#include "app/model/options_exchange.h"
#include "ui/resource_images.h"

namespace qvn {

wxDEFINE_EVENT(QVN_EVT_HOME_FOLDER_BUTTON, wxCommandEvent);

namespace {

class HomeFolderEditor : public wxPGTextCtrlEditor {
 public:
  wxString GetName() const override { return wxT("QvnHomeFolderEditor"); }

  wxPGWindowList CreateControls(wxPropertyGrid* grid, wxPGProperty* property, const wxPoint& pos,
                                const wxSize& size) const override {
    auto* buttons = new wxPGMultiButton(grid, size);
    for (int id : {kBrowseHomeFolderButton, kShowHomeFolderButton})
      buttons->Add(LoadBitmapResource(uint32_t(id)), id);
    // The buttons are added first because GetPrimarySize gives the space they leave for the text;
    // Finalize then places them beside it.
    wxPGWindowList windows = wxPGTextCtrlEditor::CreateControls(grid, property, pos, buttons->GetPrimarySize());
    buttons->Finalize(grid, pos);
    windows.SetSecondary(buttons);
    return windows;
  }

  bool OnEvent(wxPropertyGrid* grid, wxPGProperty* property, wxWindow* control, wxEvent& event) const override {
    if (event.GetEventType() == wxEVT_BUTTON &&
        (event.GetId() == kBrowseHomeFolderButton || event.GetId() == kShowHomeFolderButton)) {
      wxCommandEvent press(QVN_EVT_HOME_FOLDER_BUTTON, event.GetId());
      press.SetEventObject(grid);
      // Queued, so the handler runs after the grid has finished with this click.
      grid->GetEventHandler()->AddPendingEvent(press);
      return false;
    }
    return wxPGTextCtrlEditor::OnEvent(grid, property, control, event);
  }
};

wxPGEditor* Editor() {
  // Registered once, on first use; the grid library owns the editor from then on.
  static wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new HomeFolderEditor());
  return editor;
}

}  // namespace

void UseHomeFolderEditor(wxPropertyGrid* grid, wxPGProperty* item) {
  if (grid && item) grid->SetPropertyEditor(item, Editor());
}

}  // namespace qvn
