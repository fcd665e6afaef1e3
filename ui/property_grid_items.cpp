/*
 * Supplies the property classes for drop-downs and "..." buttons, and the lookup from an id to its
 * property. A button press in the grid's editor reaches the item's OnEvent, which sends it on as
 * one grid-level event carrying the item's id and pointer. The owner can then handle every button
 * in one place.
 */
#include "ui/property_grid_items.h"

#include <cstdlib>

#include <wx/propgrid/propgrid.h>

namespace qvn {

wxDEFINE_EVENT(QVN_EVT_GRID_ITEM_BUTTON, wxCommandEvent);

namespace {

// Handlers run inside ProcessEvent, and the item's OnEvent goes on to its base class afterwards,
// so a handler must not delete the item or rebuild the grid.
bool SendButtonEvent(wxPropertyGrid* grid, wxPGProperty* item, wxEvent& event) {
  if (!grid || event.GetEventType() != wxEVT_BUTTON) return false;
  wxCommandEvent press(QVN_EVT_GRID_ITEM_BUTTON, PropertyGridItemId(item));
  press.SetEventObject(grid);
  press.SetClientData(item);
  grid->GetEventHandler()->ProcessEvent(press);
  return false;  // the value did not change
}

}  // namespace

IKwListItem::IKwListItem(const wxString& label, const wxString& name) : wxEnumProperty(label, name) {}

IKwComboItem::IKwComboItem(const wxString& label, const wxString& name) : wxEditEnumProperty(label, name) {}

IKwButtonTextItem::IKwButtonTextItem(const wxString& label, const wxString& name) : wxStringProperty(label, name) {}

bool IKwButtonTextItem::OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) {
  if (SendButtonEvent(grid, this, event)) return true;
  return wxStringProperty::OnEvent(grid, primary, event);
}

IKwButtonNumberItem::IKwButtonNumberItem(const wxString& label, const wxString& name)
    : wxIntProperty(label, name, 0) {}

bool IKwButtonNumberItem::OnEvent(wxPropertyGrid* grid, wxWindow* primary, wxEvent& event) {
  if (SendButtonEvent(grid, this, event)) return true;
  return wxIntProperty::OnEvent(grid, primary, event);
}

int PropertyGridItemId(const wxPGProperty* item) {
  if (!item) return 0;
  // The base name leaves out the parents: item 102 under item 101 has the full name "101.102" but
  // reads as 102 here. A name that does not start with a number gives 0.
  return static_cast<int>(std::strtol(item->GetBaseName().utf8_str(), nullptr, 10));
}

wxPGProperty* FindPropertyGridItem(wxPropertyGrid* grid, int id) {
  if (!grid) return nullptr;
  // The iteration includes categories, hidden items and the children of collapsed ones, so an item
  // is found whatever the user has folded away.
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it) {
    if (PropertyGridItemId(*it) == id) return *it;
  }
  return nullptr;
}

}  // namespace qvn
