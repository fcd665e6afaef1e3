// The table-driven property grid: shapes from row tables, the kinds, the
// constraints (with equal data words kept apart), the "..." button, the
// attribute exchange, and a rebuild that keeps the user's place.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/editors.h>

#include "foundation/xml_node.h"
#include "ui/property_grid_builder.h"
#include "ui/property_grid_items.h"
#include "ui/property_grid_values.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

// Each test feeds rows of {kind, id} to BuildPropertyGrid on a real, shown wxPropertyGrid, then
// looks items up by id and checks their parents, editors and values. Non-negative first numbers
// create items of a kind, while negative ones steer where the following items go. The later tests
// go on to work the built items through the constraint, attribute and rebuild helpers. Record and
// this list log the builder's callbacks; the list is shared at file level, so it must be emptied
// before a count is taken.
std::vector<std::pair<wxPGProperty*, int>> gCalls;
// The item may be null: a row of unknown kind is still reported with its id.
void Record(wxPGProperty* item, int id) { gCalls.emplace_back(item, id); }

// Gives each test a fresh frame and an empty grid, so ids can repeat from test to test.
class PropertyGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(20, 20), wxSize(420, 400));
    grid = new wxPropertyGrid(frame, wxID_ANY, wxDefaultPosition, wxSize(420, 400), wxPG_DEFAULT_STYLE);
    // The window is shown and events are pumped first because later steps need live editor
    // controls and real clicks.
    frame->Show();
    uitest::Pump(50);
  }
  // The grid is a child of the frame and goes with it, so it is not deleted separately.
  void TearDown() override { frame->Destroy(); }

  wxPGProperty* Item(int id) { return FindPropertyGridItem(grid, id); }
  // Gives -1 for an item directly under the grid's hidden root. The id must exist, since the
  // looked-up item is dereferenced unchecked.
  int ParentId(int id) {
    wxPGProperty* p = Item(id)->GetParent();
    return p == grid->GetRoot() ? -1 : PropertyGridItemId(p);
  }

  wxFrame* frame = nullptr;
  wxPropertyGrid* grid = nullptr;
};

TEST_F(PropertyGridTest, PortTableBuildsItsShapeAndCallsBackSixTimes) {
  // Kind 0 opens a category at the top, and -1 opens one inside the current category and becomes
  // the parent for what follows. So 6630 and 6631 land under 7030, but 6633 and 6634 under 6625.
  const PropertyGridRow rows[] = {{0, 7030}, {6, 6630}, {3, 6631}, {-1, 6625}, {1, 6633}, {3, 6634}};
  wxPGProperty* end = BuildPropertyGrid(grid, rows, 6, &Record);
  ASSERT_TRUE(end);
  // The result is the category still open at the end, not the last item added (6634).
  EXPECT_EQ(PropertyGridItemId(end), 6625);
  ASSERT_EQ(gCalls.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(gCalls[i].first);
    EXPECT_EQ(PropertyGridItemId(gCalls[i].first), rows[i].id);
    EXPECT_EQ(gCalls[i].second, rows[i].id);
  }
  EXPECT_TRUE(Item(7030)->IsCategory());
  EXPECT_EQ(ParentId(7030), -1);
  EXPECT_EQ(ParentId(6630), 7030);
  EXPECT_EQ(ParentId(6631), 7030);
  EXPECT_TRUE(Item(6625)->IsCategory());
  EXPECT_EQ(ParentId(6625), 7030);
  EXPECT_EQ(ParentId(6633), 6625);
  EXPECT_EQ(ParentId(6634), 6625);
  EXPECT_EQ(Item(6631)->GetValue().GetLong(), 0);
  // Table order is display order.
  EXPECT_EQ(Item(7030)->Item(0), Item(6630));
  EXPECT_EQ(Item(7030)->Item(2), Item(6625));
}

TEST_F(PropertyGridTest, DescendClimbAndTheirLimits) {
  // Here -2 makes the item just added the parent, so 3 and 4 go under text item 2. Then {-3, 1}
  // climbs one level, which puts 5 back under category 1.
  const PropertyGridRow nested[] = {{0, 1}, {1, 2}, {-2, 0}, {1, 3}, {1, 4}, {-3, 1}, {1, 5}};
  EXPECT_EQ(PropertyGridItemId(BuildPropertyGrid(grid, nested, 7, &Record)), 1);
  EXPECT_EQ(ParentId(3), 2);
  EXPECT_EQ(ParentId(4), 2);
  EXPECT_EQ(ParentId(5), 1);
  EXPECT_EQ(gCalls.size(), 5u);  // no callback for -2 and -3

  grid->Clear();
  // Climbing 99 levels from two nested categories stops at the outermost one, 10, so 13 is added
  // there. A null callback is accepted.
  const PropertyGridRow climb[] = {{0, 10}, {-1, 11}, {-1, 12}, {-3, 99}, {1, 13}};
  EXPECT_EQ(PropertyGridItemId(BuildPropertyGrid(grid, climb, 5, nullptr)), 10);
  EXPECT_EQ(ParentId(13), 10);

  // The five calls of the first table are still in the list; the second table passed no callback.
  gCalls.clear();
  // Kind 42 creates nothing, so the -2 after it has no item to enter and the current parent
  // becomes null.
  const PropertyGridRow unknown[] = {{0, 20}, {42, 21}, {-2, 0}, {1, 22}};
  EXPECT_EQ(BuildPropertyGrid(grid, unknown, 4, &Record), nullptr);  // -2 descended into no item
  ASSERT_EQ(gCalls.size(), 3u);
  EXPECT_EQ(gCalls[1], std::make_pair(static_cast<wxPGProperty*>(nullptr), 21));
  EXPECT_FALSE(Item(21));
  EXPECT_EQ(ParentId(22), -1);  // appended at the top
}

TEST_F(PropertyGridTest, EachKindBuildsItsItemAndEditor) {
  // One row for each kind from 1 to 9 under a category; the id is the kind plus one, so kind 6,
  // the list, is item 7.
  const PropertyGridRow rows[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 10}};
  BuildPropertyGrid(grid, rows, 10, nullptr);
  EXPECT_EQ(Item(2)->GetEditorClass(), wxPGEditor_TextCtrl);
  EXPECT_TRUE(dynamic_cast<IKwButtonTextItem*>(Item(3)));
  EXPECT_EQ(Item(3)->GetEditorClass(), wxPGEditor_TextCtrlAndButton);
  EXPECT_TRUE(dynamic_cast<wxIntProperty*>(Item(4)));
  EXPECT_EQ(Item(5)->GetEditorClass(), wxPGEditor_SpinCtrl);
  EXPECT_TRUE(dynamic_cast<IKwButtonNumberItem*>(Item(6)));
  EXPECT_EQ(Item(6)->GetEditorClass(), wxPGEditor_TextCtrlAndButton);
  EXPECT_EQ(Item(7)->GetEditorClass(), wxPGEditor_Choice);
  EXPECT_TRUE(dynamic_cast<IKwListItem*>(Item(7)));
  EXPECT_EQ(Item(8)->GetEditorClass(), wxPGEditor_ComboBox);
  EXPECT_TRUE(dynamic_cast<IKwComboItem*>(Item(8)));
  EXPECT_TRUE(dynamic_cast<wxBoolProperty*>(Item(9)));
  EXPECT_TRUE(Item(9)->GetAttribute(wxPG_BOOL_USE_CHECKBOX).GetBool());
  EXPECT_TRUE(dynamic_cast<wxColourProperty*>(Item(10)));

  AddConstraint(Item(7), "HTTP", 1);
  AddConstraint(Item(7), "SOCKS 5", 4);
  SelectConstraintByData(4, Item(7));
  AddConstraint(Item(8), "aes128-ctr", 0);
  SetItemValueText(Item(8), "aes256-ctr");
  SetItemValueText(Item(2), "gateway1");
  SetItemValueText(Item(4), "2222");
  Item(9)->SetValue(true);
  grid->ExpandAll();
  // Selecting with focus opens the item's editor; without it there would be no secondary control,
  // the button, to click below.
  grid->SelectProperty(Item(3), true);
  uitest::Capture(frame, "property_grid_kinds");

  // The "..." button of the selected item reaches the window above the grid.
  int pressed = 0;
  // The event's id is the grid item's id, which is how a handler on the frame tells which item's
  // button was pressed.
  frame->Bind(QVN_EVT_GRID_ITEM_BUTTON, [&](wxCommandEvent& e) { pressed = e.GetId(); });
  wxWindow* button = grid->GetEditorControlSecondary();
  ASSERT_TRUE(button);
  uitest::ClickAt(uitest::CentreOf(button));
  EXPECT_TRUE(uitest::PumpUntil([&] { return pressed != 0; }, 3000));
  EXPECT_EQ(pressed, 3);
}

TEST_F(PropertyGridTest, ConstraintsWithEqualDataKeepTheirOwnIndex) {
  const PropertyGridRow rows[] = {{0, 1}, {6, 2}, {7, 3}, {1, 4}};
  BuildPropertyGrid(grid, rows, 4, nullptr);
  wxPGProperty* list = Item(2);
  EXPECT_EQ(GetSelectedConstraint(list), -1);
  // Selecting in an empty list must leave it without a value.
  SelectConstraintByData(7, list);  // no choices yet
  EXPECT_EQ(GetItemValueText(list), "");
  AddConstraint(list, "*Built-In", 0);
  AddConstraint(list, "Provider A", 24);
  AddConstraint(list, "Provider B", 24);
  // Adding choices selects none of them; the index stays -1 until a value is set.
  EXPECT_EQ(GetSelectedConstraint(list), -1);
  // The grid's own editor sets the value from the chosen text.
  list->SetValueFromString("Provider B");
  // Providers A and B both carry 24, so the data word alone can't tell them apart. The index, 2,
  // comes from the chosen text.
  EXPECT_EQ(GetSelectedConstraint(list), 2);
  EXPECT_EQ(GetItemValueText(list), "Provider B");
  EXPECT_EQ(GetSelectedConstraintData(list), 24u);
  // By data alone the first carrier wins: the selection moves from index 2 to 1.
  SelectConstraintByData(24, list);
  EXPECT_EQ(GetSelectedConstraint(list), 1);
  SelectConstraintByData(99, list);  // nobody carries it: the first
  EXPECT_EQ(GetSelectedConstraint(list), 0);
  EXPECT_EQ(GetItemValueText(list), "*Built-In");
  EXPECT_TRUE(SelectConstraintByTextAndData(list, "Provider B", 24));
  EXPECT_EQ(GetSelectedConstraint(list), 2);
  // Text and data must both match, the text with its case. A failed search returns false and
  // leaves index 2 selected.
  EXPECT_FALSE(SelectConstraintByTextAndData(list, "provider a", 24));
  EXPECT_FALSE(SelectConstraintByTextAndData(list, "Provider A", 0));
  EXPECT_EQ(GetSelectedConstraint(list), 2);
  RemoveAllConstraints(list);
  EXPECT_EQ(GetConstraintCount(list), 0);
  // Data 0 also means nothing is selected, although "*Built-In" carries 0 too; only the index
  // tells the two apart.
  EXPECT_EQ(GetSelectedConstraintData(list), 0u);

  // An editable list: a typed text finds its choice ignoring case.
  wxPGProperty* combo = Item(3);
  AddConstraint(combo, "SOCKS 4", 2);
  AddConstraint(combo, "SOCKS 5", 4);
  SetItemValueText(combo, "socks 5");
  EXPECT_EQ(GetSelectedConstraintData(combo), 4u);
  // Text that matches no choice is allowed in an editable list and gives data 0.
  SetItemValueText(combo, "other");
  EXPECT_EQ(GetSelectedConstraintData(combo), 0u);

  // Items without choices and missing items.
  EXPECT_FALSE(SelectConstraintByTextAndData(Item(4), "x", 0));
  SelectConstraintByData(1, nullptr);
  EXPECT_EQ(GetSelectedConstraintData(nullptr), 0u);
}

// The first flag after the attribute name is the direction: false loads the item from the element,
// true stores the item into it. The last flag decides what loading makes of an attribute that is
// there without a value.
TEST_F(PropertyGridTest, AttributeExchangeKeepsDefaultsOutOfTheFile) {
  const PropertyGridRow rows[] = {{0, 1}, {1, 2}, {3, 3}, {6, 4}};
  BuildPropertyGrid(grid, rows, 4, nullptr);
  IKwXmlNode element(u"Gateway");
  wxPGProperty* text = Item(2);

  // Loading without an element gives the default.
  ExchangeItemAttribute(u"22", text, nullptr, u"Port", false, true);
  EXPECT_EQ(GetItemValueText(text), "22");
  // The text equals the default "22", so the attribute is written by name only.
  ExchangeItemAttribute(u"22", text, &element, u"Port", true, true);
  // The cast to const picks the const FindAttribute.
  const IKwXmlAttribute* port = static_cast<const IKwXmlNode&>(element).FindAttribute(u"Port");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->value, nullptr);  // kept, without a value
  SetItemValueText(text, "x");
  ExchangeItemAttribute(u"22", text, &element, u"Port", false, true);
  EXPECT_EQ(GetItemValueText(text), "22");  // the default comes back
  ExchangeItemAttribute(u"22", text, &element, u"Port", false, false);
  EXPECT_EQ(GetItemValueText(text), "");  // without optional: the empty text

  SetItemValueText(text, "2222");
  ExchangeItemAttribute(u"22", text, &element, u"Port", true, true);
  EXPECT_EQ(std::u16string(element.GetAttribute(u"Port", nullptr)), u"2222");
  // An attribute that is absent altogether gives the default even with the last flag false, unlike
  // the valueless one above.
  ExchangeItemAttribute(u"22", text, &element, u"Missing", false, false);
  EXPECT_EQ(GetItemValueText(text), "22");

  // A number item reads text as _wtoi does.
  ExchangeItemAttribute(nullptr, Item(3), &element, u"Port", false, false);
  EXPECT_EQ(Item(3)->GetValue().GetLong(), 2222);
  // Leading blanks are skipped and reading stops at the first non-digit, so " 42x" gives 42.
  SetItemValueText(Item(3), " 42x");
  EXPECT_EQ(Item(3)->GetValue().GetLong(), 42);

  // "Type" through the constraints.
  wxPGProperty* type = Item(4);
  ExchangeTypeConstraint(type, &element, true);
  EXPECT_EQ(element.GetTypeAttribute(), 0);  // no choices: 0
  AddConstraint(type, "<none>", 0);
  AddConstraint(type, "HTTP", 1);
  AddConstraint(type, "SOCKS 5", 4);
  // The type is matched by data word, not by index: 4 selects the third choice.
  element.SetTypeAttribute(4);
  ExchangeTypeConstraint(type, &element, false);
  EXPECT_EQ(GetItemValueText(type), "SOCKS 5");
  SelectConstraintByData(1, type);
  ExchangeTypeConstraint(type, &element, true);
  EXPECT_EQ(element.GetTypeAttribute(), 1);
  ExchangeTypeConstraint(type, nullptr, false);
  EXPECT_EQ(GetItemValueText(type), "<none>");
}

TEST_F(PropertyGridTest, RebuildKeepsSelectionAndExpansion) {
  const PropertyGridRow rows[] = {{0, 7030}, {6, 6630}, {3, 6631}, {-1, 6625}, {1, 6633}, {3, 6634}, {0, 7031}, {1, 7032}};
  BuildPropertyGrid(grid, rows, 8, nullptr);
  grid->SelectProperty(Item(6633));
  grid->Collapse(Item(7031));
  // ClearPropertyGrid, not the grid's own Clear, goes before the rebuild here, as the selection
  // and the collapsed state have to outlive the items.
  ClearPropertyGrid(grid);
  EXPECT_FALSE(Item(6633));
  BuildPropertyGrid(grid, rows, 8, nullptr);
  // The old items are gone, so this is a new item with the same id; the place is carried over by
  // id, not by pointer.
  EXPECT_EQ(grid->GetSelection(), Item(6633));
  EXPECT_FALSE(Item(7031)->IsExpanded());
  EXPECT_TRUE(Item(7030)->IsExpanded());
}

}  // namespace
}  // namespace qvn
