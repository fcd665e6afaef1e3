#pragma once
// The item kinds the table-driven grids are built from, on wxPropertyGrid.
// Every item is named by its id in decimal (so a rebuilt grid restores its
// selection and expansion by id). Drop-down items keep their choices as
// constraints: a text and a 32-bit data word each, the choice's value in wx
// being its index, so that choices with equal data stay apart (wx would
// merge enum choices that share a value).

#include <cstdint>
#include <vector>

#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

namespace qvn {

// Sent (a wxCommandEvent, id = the item's id, client data = the property) to
// the grid, and on up to the dialog, when an item's "..." button is pressed.
wxDECLARE_EVENT(QVN_EVT_GRID_ITEM_BUTTON, wxCommandEvent);

// The data words of an item's constraints, beside wx's choices.
class IKwConstraintList {
 public:
  virtual ~IKwConstraintList() = default;
  std::vector<uint32_t> data;
  int selected = -1;  // the choice made current by code (editable lists)
};

// Kind 6: the user picks one of the choices; no typing.
class IKwListItem : public wxEnumProperty, public IKwConstraintList {
 public:
  IKwListItem(const wxString& label, const wxString& name);
};

// Kind 7: an edit with the choices in its drop-down.
class IKwComboItem : public wxEditEnumProperty, public IKwConstraintList {
 public:
  IKwComboItem(const wxString& label, const wxString& name);
};

// Kind 2: a text with a "..." button.
class IKwButtonTextItem : public wxStringProperty {
 public:
  IKwButtonTextItem(const wxString& label, const wxString& name);
  bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override;
};

// Kind 5: a number with a "..." button.
class IKwButtonNumberItem : public wxIntProperty {
 public:
  IKwButtonNumberItem(const wxString& label, const wxString& name);
  bool OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) override;
};

// The item's id (its name read as a number); 0 for none.
int PropertyGridItemId(const wxPGProperty* item);

// The first item of the grid with that id, or none.
wxPGProperty* FindPropertyGridItem(wxPropertyGrid* grid, int id);

}  // namespace qvn
