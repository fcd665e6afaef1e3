#pragma once
// The editor of the Options grid's home folder item: the text with two
// buttons beside it, "browse for a folder" (760) and "show the folder"
// (761), each showing its image. A press reaches the grid (and on up to
// the dialog) as QVN_EVT_HOME_FOLDER_BUTTON with the button's id.

#include <wx/event.h>

class wxPGProperty;
class wxPropertyGrid;

namespace qvn {

wxDECLARE_EVENT(QVN_EVT_HOME_FOLDER_BUTTON, wxCommandEvent);

// Gives the item the two-button editor in place of its own buttons.
void UseHomeFolderEditor(wxPropertyGrid* grid, wxPGProperty* item);

}  // namespace qvn
