// The port-mapping dialog on a real display: its grid, the type rule, a
// value typed into the grid (Enter commits it, the dialog stays), OK and
// Cancel.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

#include "app/model/grid_item_ids.h"
#include "app/port_item_edit_dlg.h"
#include "ui/property_grid_items.h"
#include "ui/wx_text.h"
#include "dialog_owner.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::Capture;
using uitest::ClickButton;
using uitest::PressKey;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::RunModal;
using uitest::TypeText;

using PortItemDialog = test::DialogOwnerTest;

wxPGProperty* Item(CPortItemEditDlg& d, int id) { return FindPropertyGridItem(d.grid(), id); }

}  // namespace

// Adds a mapping purely by keyboard input in the grid, then checks the item the caller passed in.
// The callback is registered first because DoModalOnItem blocks until the dialog ends.
TEST_F(PortItemDialog, AddAStaticMappingTypedIntoTheGrid) {
  CPortItemEditDlg dlg(owner_);
  PortItemData item;
  int result = 0;
  uitest::WhenModalShown([&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Add");
    EXPECT_EQ(d.GetSize(), wxSize(300, 210));
    wxPropertyGrid* grid = dlg.grid();
    // A third of the client width, with two pixels allowed for rounding and borders.
    EXPECT_NEAR(grid->GetSplitterPosition(), d.GetClientSize().x / 3, 2);
    for (int id : {kItemPortMapping, kItemPortType, kItemLocalPort, kItemDestination, kItemDestinationAddress,
                   kItemDestinationPort})
      EXPECT_NE(Item(dlg, id), nullptr) << id;
    EXPECT_EQ(Item(dlg, kItemPortType)->GetValueAsString(), "Static");
    EXPECT_TRUE(grid->IsPropertyShown(Item(dlg, kItemDestination)));
    EXPECT_TRUE(Item(dlg, kItemPortMapping)->IsExpanded());
    EXPECT_TRUE(Item(dlg, kItemDestination)->IsExpanded());

    // Type into the grid's editors; Enter commits a value and leaves the
    // dialog open.
    struct Typed {
      int id;
      const char* text;
    } typed[] = {{kItemLocalPort, "8080"}, {kItemDestinationAddress, "intranet"}, {kItemDestinationPort, "80"}};
    for (const Typed& t : typed) {
      grid->SelectProperty(Item(dlg, t.id), true);
      // The editor control is tied to the selected property; without this wait the SetFocus call
      // could go through a null pointer.
      EXPECT_TRUE(PumpUntil([&] { return grid->GetEditorControl() != nullptr; }));
      // The typed keys are simulated input and go to whichever window has the focus.
      grid->GetEditorControl()->SetFocus();
      Pump();
      TypeText(t.text);
      PressKey(WXK_RETURN);
      // Comparing as text lets one check serve the two port items and the address alike.
      EXPECT_TRUE(PumpUntil([&] { return Item(dlg, t.id)->GetValueAsString() == t.text; })) << t.text;
      EXPECT_TRUE(d.IsModal());
    }
    Capture(&d, "port_item_dialog_add");
    ClickButton(d, 1);
  });
  result = dlg.DoModalOnItem(kPortItemAddMode, item);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(item.type, kPortTypeStatic);
  // The local port is kept as text, while the destination port below is a number.
  EXPECT_EQ(item.localPort, u"8080");
  EXPECT_EQ(item.host, u"intranet");
  EXPECT_EQ(item.port, 80);
}

// Covers the type rule from both sides: a new mapping without a local port gets the default, while
// an existing port is left as it is. It also checks that Cancel discards the edit.
TEST_F(PortItemDialog, DynamicTypeHidesTheDestinationAndEditShowsTheMapping) {
  CPortItemEditDlg add(owner_);
  PortItemData item;
  uitest::WhenModalShown([&](wxDialog& d) {
    wxPropertyGrid* grid = add.grid();
    grid->ChangePropertyValue(Item(add, kItemPortType), wxVariant(1L));  // as a pick in the list does
    Pump();
    EXPECT_FALSE(grid->IsPropertyShown(Item(add, kItemDestination)));
    EXPECT_EQ(Item(add, kItemLocalPort)->GetValue().GetLong(), 1080);  // a dynamic mapping below 1 gets 1080
    Capture(&d, "port_item_dialog_dynamic");
    // No grid editor is being typed in here, so Enter confirms the dialog instead of committing a
    // value, and DoModalOnItem returns 1.
    PressKey(WXK_RETURN);
  });
  ASSERT_EQ(add.DoModalOnItem(kPortItemAddMode, item), 1);
  EXPECT_EQ(item.type, kPortTypeDynamic);
  EXPECT_EQ(item.localPort, u"1080");
  EXPECT_EQ(item.host, u"");

  CPortItemEditDlg edit(owner_);
  // The members are type, local port, destination host and destination port, in that order.
  PortItemData shown{kPortTypeStatic, u"5432", u"db", 5432};
  uitest::WhenModalShown([&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Edit");
    EXPECT_EQ(Item(edit, kItemDestinationAddress)->GetValueAsString(), "db");
    EXPECT_EQ(Item(edit, kItemDestinationPort)->GetValue().GetLong(), 5432);
    edit.grid()->ChangePropertyValue(Item(edit, kItemPortType), wxVariant(1L));
    Pump();
    EXPECT_EQ(Item(edit, kItemLocalPort)->GetValue().GetLong(), 5432);  // a port above 0 stays
    PressKey(WXK_ESCAPE);
  });
  // DoModalOnItem reports Cancel as 0. The type was switched to dynamic in the grid, yet the
  // caller's mapping keeps its host.
  EXPECT_EQ(edit.DoModalOnItem(kPortItemEditMode, shown), 0);
  EXPECT_EQ(shown.host, u"db");  // Cancel leaves the mapping alone
}

}  // namespace qvn
