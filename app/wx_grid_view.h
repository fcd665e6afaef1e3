#pragma once
// The program's grid interface over a wxPropertyGrid built by
// BuildPropertyGrid: every rule and file exchange of app/model runs on the
// real grid through it. Hidden items keep their values (HideProperty);
// read-only items refuse edits; a password item shows its value masked. A
// pick-only list can still show a text that is none of its choices (a
// key-file item's "(Not Used)"): the text then stands as an extra entry
// after the choices and no choice is current.

#include <map>
#include <memory>
#include <vector>

#include <wx/propgrid/propgrid.h>

#include "app/model/grid_item.h"
#include "ui/property_grid_builder.h"

namespace qvn {

class WxGridView;

class WxGridItem : public IKwGridItem {
 public:
  WxGridItem(WxGridView* view, wxPGProperty* property) : view_(view), property_(property) {}

  wxPGProperty* property() const { return property_; }

  int32_t GetId() const override;
  int32_t GetKind() const override;
  IKwGridItem* GetParent() const override;
  int32_t GetChildCount() const override;
  IKwGridItem* GetChild(int32_t index) const override;

  void GetValue(IKwWideString& out) const override;
  void SetValue(const char16_t* text) override;
  int32_t GetNumber() const override;
  void SetNumber(int32_t value) override;
  bool IsChecked() const override;
  void SetChecked(bool checked) override;

  int32_t GetConstraintCount() const override;
  GridConstraint GetConstraint(int32_t index) const override;
  void AddConstraint(const char16_t* text, uint32_t data) override;
  void RemoveAllConstraints() override;
  int32_t GetCurrentConstraint() const override;
  void SetCurrentConstraint(int32_t index) override;

  bool IsReadOnly() const override;
  void SetReadOnly(bool readOnly) override;
  bool IsHidden() const override;
  void SetHidden(bool hidden) override;
  char16_t GetPasswordMask() const override;
  void SetPasswordMask(char16_t mask) override;
  bool IsExpanded() const override;
  void SetExpanded(bool expanded) override;

 private:
  bool IsPickOnly() const;
  // Shows text in a pick-only list: its choice, or the extra entry.
  void ShowInList(const wxString& text);
  void DropExtraEntry();

  WxGridView* view_;
  wxPGProperty* property_;
};

class WxGridView : public IKwGrid {
 public:
  explicit WxGridView(wxPropertyGrid* grid) : grid_(grid) {}

  wxPropertyGrid* grid() const { return grid_; }
  IKwGridItem* FindItem(int32_t id) const override;
  // The item of a property of this grid (none for none).
  IKwGridItem* ItemOf(wxPGProperty* property) const;
  // Forgets every item, after the grid was cleared.
  void Forget() { items_.clear(); }

 private:
  wxPropertyGrid* grid_;
  mutable std::map<wxPGProperty*, std::unique_ptr<WxGridItem>> items_;
};

// Builds a table of the program's grid rows into the wx grid with the
// catalogue's item initialiser (or none), through the same rows the
// in-memory grid is built from.
wxPGProperty* BuildWxGrid(wxPropertyGrid* grid, const GridRow* rows, int32_t count, bool withCatalogue);

// The grid's own look for the editors: no help pane, the caption column a
// third of the width.
wxPropertyGrid* CreateEditorGrid(wxWindow* parent, int id);

}  // namespace qvn
