/*
 * Fills a property grid from a table in one pass, steering by two pointers: the parent that new
 * rows go under and the last item built. The grid's selection, expansion and scroll position are
 * saved as text before the change and restored after the last row. When the grid is cleared first,
 * that text waits in the grid's client object until the next build takes it. Restoring works
 * across rebuilds because each property is named by its row id, not by its position.
 */
#include "ui/property_grid_builder.h"

#include <wx/clntdata.h>
#include <wx/propgrid/advprops.h>

#include "foundation/wide_string.h"
#include "ui/property_grid_items.h"
#include "ui/wx_text.h"

namespace qvn {
namespace {

// Saving and restoring must use the same set.
constexpr int kKeptStates =
    wxPropertyGrid::SelectionState | wxPropertyGrid::ExpandedState | wxPropertyGrid::ScrollPosState;

wxString Caption(int id) {
  IKwWideString text;
  return ToWxString(text.LoadString(static_cast<uint32_t>(id)));
}

// The decimal name is what the saved state and PropertyGridItemId go by, so ids should be unique
// within a grid. Kinds 3 and 4 share a class and differ only in the editor set after the item is
// added.
wxPGProperty* NewItem(int kind, int id) {
  wxString label = Caption(id), name = wxString::Format("%d", id);
  switch (kind) {
    case 1: return new wxStringProperty(label, name);
    case 2: return new IKwButtonTextItem(label, name);
    case 3:
    case 4: return new wxIntProperty(label, name, 0);
    case 5: return new IKwButtonNumberItem(label, name);
    case 6: return new IKwListItem(label, name);
    case 7: return new IKwComboItem(label, name);
    case 8: return new wxBoolProperty(label, name, false);
    case 9: return new wxColourProperty(label, name, *wxBLACK);
    default: return nullptr;
  }
}

// What the grid's root answers as a parent counts as none: a top category
// has no parent to climb to.
wxPGProperty* ParentOf(wxPropertyGrid* grid, wxPGProperty* item) {
  if (!item) return nullptr;
  wxPGProperty* parent = item->GetParent();
  return parent == grid->GetRoot() ? nullptr : parent;
}

// Without a parent an item goes to the grid's top level (wx's Append would
// put it into the last category added).
wxPGProperty* AddUnder(wxPropertyGrid* grid, wxPGProperty* parent, wxPGProperty* item) {
  return grid->AppendIn(parent ? parent : grid->GetRoot(), item);
}

}  // namespace

void ClearPropertyGrid(wxPropertyGrid* grid) {
  if (!grid) return;
  // The state has to be taken before Clear, while the items are still there. The grid owns the
  // client object and deletes it when another is set.
  grid->SetClientObject(new wxStringClientData(grid->SaveEditableState(kKeptStates)));
  grid->Clear();
}

wxPGProperty* BuildPropertyGrid(wxPropertyGrid* grid, const PropertyGridRow* rows, int count,
                                PropertyGridCallback callback) {
  if (!grid) return nullptr;
  static bool editorsRegistered = false;
  if (!editorsRegistered) {
    // The spin editor used for kind 4 is not among wx's default editors, so this must come before
    // the first such row. Once per process is enough.
    wxPropertyGrid::RegisterAdditionalEditors();
    editorsRegistered = true;
  }
  // The place to restore: the grid's own, or what it was before it was cleared.
  wxString state;
  auto* kept = dynamic_cast<wxStringClientData*>(grid->GetClientObject());
  if (grid->GetRoot()->GetChildCount() == 0 && kept) {
    state = kept->GetData();
  } else {
    state = grid->SaveEditableState(kKeptStates);
  }
  // The state was copied out above, as this deletes the kept object. A kept state therefore serves
  // one build only.
  grid->SetClientObject(nullptr);
  grid->Freeze();

  wxPGProperty* current = nullptr;
  // Set by items, not by categories. For the rows (0, 100), (1, 101), (-2, 0), (1, 102), (-3, 1),
  // (1, 103), item 102 goes under 101, the climb returns to category 100, and 103 goes under 100.
  wxPGProperty* last = nullptr;
  for (int i = 0; i < count; ++i) {
    const PropertyGridRow& row = rows[i];
    switch (row.kind) {
      case 0:
        current = grid->Append(new wxPropertyCategory(Caption(row.id), wxString::Format("%d", row.id)));
        break;
      case -1:
        current = AddUnder(grid, current, new wxPropertyCategory(Caption(row.id), wxString::Format("%d", row.id)));
        break;
      case -2:
        current = last;
        break;
      case -3:
        for (int n = 0; n < row.id; ++n) {
          wxPGProperty* parent = ParentOf(grid, current);
          // Climbing too far stops at the top-level entry and keeps it as the current parent.
          if (!parent) break;
          current = parent;
        }
        break;
      default: {
        wxPGProperty* item = NewItem(row.kind, row.id);
        // An unknown kind clears last, so a descend row right after it makes the top level
        // current.
        last = item ? AddUnder(grid, current, item) : nullptr;
        if (last && (row.kind == 2 || row.kind == 5)) last->SetEditor(wxPGEditor_TextCtrlAndButton);
        if (last && row.kind == 4) last->SetEditor(wxPGEditor_SpinCtrl);
        if (last && row.kind == 8) last->SetAttribute(wxPG_BOOL_USE_CHECKBOX, true);
        break;
      }
    }
    // The callback runs before the state is restored and while the grid is frozen, so the values
    // and choices it sets appear together with the rows.
    if (!callback || row.kind == -2 || row.kind == -3) continue;
    callback(row.kind == 0 || row.kind == -1 ? current : last, row.id);
  }

  if (!state.empty()) grid->RestoreEditableState(state, kKeptStates);
  grid->Thaw();
  return current;
}

}  // namespace qvn
