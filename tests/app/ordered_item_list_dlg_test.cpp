// The algorithm-order dialog on a real display: its controls, clicks on the
// check boxes, the arrows, Reset with its question, OK and Escape.

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "app/model/grid_item_catalogue.h"
#include "app/model/grid_item_ids.h"
#include "app/ordered_item_list_dlg.h"
#include "platform/message_box_flags.h"
#include "ui/wx_text.h"
#include "dialog_owner.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using uitest::Capture;
using uitest::ClickAt;
using uitest::ClickButton;
using uitest::PressKey;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::RunModal;

// "name" checked, "-name" unchecked, as the list shows them.
std::vector<std::u16string> Shown(wxListCtrl* list) {
  std::vector<std::u16string> out;
  for (long i = 0; i < list->GetItemCount(); ++i)
    out.push_back((list->IsItemChecked(i) ? u"" : u"-") + ToU16String(list->GetItemText(i)));
  return out;
}

// The check box of a row, on the screen: at the left end of the row.
wxPoint CheckBoxOf(wxListCtrl* list, long row) {
  wxRect rect;
  list->GetItemRect(row, rect);
  return list->ClientToScreen(wxPoint(rect.x + 8, rect.y + rect.height / 2));
}

wxPoint TextOf(wxListCtrl* list, long row) {
  wxRect rect;
  list->GetItemRect(row, rect);
  return list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
}

struct Lists {
  IKwWideString defaults, full;
  explicit Lists(int32_t id) { GetDefaultAlgorithmList(id, &defaults, &full); }
};

using Rows = std::vector<std::u16string>;

using OrderedItemListDialog = test::DialogOwnerTest;

}  // namespace

TEST_F(OrderedItemListDialog, ShowsTheChosenOrderAndMovesRowsAsTheyAreClicked) {
  Lists ciphers(kItemCiphers);
  COrderedItemListDlg dlg(owner_);
  dlg.SetTitleText(u"Ciphers | SSH");
  dlg.SetLists(u"aes256-ctr,AES128-CBC", ciphers.defaults.GetString(), ciphers.full.GetString());
  int result = RunModal(dlg, [&](wxDialog& d) {
    wxListCtrl* list = dlg.list();
    EXPECT_EQ(d.GetTitle(), "Ciphers | SSH");
    for (int id : {kOrderListId, kOrderUpId, kOrderDownId, kOrderResetId, 1, 2}) EXPECT_NE(d.FindWindow(id), nullptr) << id;
    EXPECT_EQ(ToU16String(d.FindWindow(1)->GetLabel()), u"OK");
    EXPECT_EQ(list->GetColumnCount(), 1);
    EXPECT_TRUE(list->HasFlag(wxLC_SINGLE_SEL));
    EXPECT_TRUE(list->HasFlag(wxLC_NO_HEADER));
    ASSERT_EQ(list->GetItemCount(), 11);
    EXPECT_EQ(Shown(list)[0], u"aes256-ctr");
    EXPECT_EQ(Shown(list)[1], u"aes128-cbc");  // the full list's spelling
    EXPECT_EQ(Shown(list)[2], u"-3des-cbc");
    EXPECT_FALSE(d.FindWindow(kOrderUpId)->IsEnabled());
    EXPECT_FALSE(d.FindWindow(kOrderDownId)->IsEnabled());
    Capture(&d, "ordered_item_list_dialog");

    // Check "arcfour": it joins the end of the checked block.
    long arcfour = list->FindItem(-1, "arcfour");
    list->EnsureVisible(arcfour);
    Pump();
    ClickAt(CheckBoxOf(list, arcfour));
    EXPECT_TRUE(PumpUntil([&] { return list->IsItemChecked(2); }));
    EXPECT_EQ(Shown(list)[2], u"arcfour");
    EXPECT_FALSE(d.FindWindow(kOrderDownId)->IsEnabled());  // the last checked row
    EXPECT_TRUE(d.FindWindow(kOrderUpId)->IsEnabled());

    // Select the first row: Down only.
    ClickAt(TextOf(list, 0));
    EXPECT_TRUE(PumpUntil([&] { return list->GetItemState(0, wxLIST_STATE_SELECTED) != 0; }));
    Pump();
    EXPECT_FALSE(d.FindWindow(kOrderUpId)->IsEnabled());
    EXPECT_TRUE(d.FindWindow(kOrderDownId)->IsEnabled());
    ClickAt(uitest::CentreOf(d.FindWindow(kOrderDownId)));
    EXPECT_TRUE(PumpUntil([&] { return Shown(list)[1] == u"aes256-ctr"; }));
    EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);  // the selection follows

    // Uncheck "aes128-cbc" (now first): it goes to its sorted place.
    ClickAt(CheckBoxOf(list, 0));
    EXPECT_TRUE(PumpUntil([&] { return Shown(list)[0] == u"aes256-ctr"; }));
    EXPECT_EQ(Shown(list), (Rows{u"aes256-ctr", u"arcfour", u"-3des-cbc", u"-aes128-cbc", u"-aes128-ctr",
                                 u"-aes192-cbc", u"-aes192-ctr", u"-aes256-cbc", u"-blowfish-cbc", u"-cast128-cbc",
                                 u"-rijndael-cbc@lysator.liu.se"}));
    // Unchecked rows leave both arrows off.
    EXPECT_FALSE(d.FindWindow(kOrderUpId)->IsEnabled());
    EXPECT_FALSE(d.FindWindow(kOrderDownId)->IsEnabled());
    PressKey(WXK_RETURN);  // the default button
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(dlg.Result(), u"aes256-ctr,arcfour");
}

TEST_F(OrderedItemListDialog, ResetAsksFirstAndEscapeKeepsTheValue) {
  Lists compression(kItemCompression);
  COrderedItemListDlg dlg(owner_);
  dlg.SetTitleText(u"Compression Methods | SSH");
  dlg.SetLists(u"zlib", compression.defaults.GetString(), compression.full.GetString());
  uitest::ScriptedMessageBoxes boxes({IDNO, IDYES});
  int result = RunModal(dlg, [&](wxDialog& d) {
    EXPECT_EQ(Shown(dlg.list()), (Rows{u"zlib", u"-none"}));
    ClickButton(d, kOrderResetId);
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 1; }));
    EXPECT_EQ(Shown(dlg.list()), (Rows{u"zlib", u"-none"}));  // No: nothing changes
    ClickButton(d, kOrderResetId);
    EXPECT_TRUE(PumpUntil([&] { return boxes.calls().size() == 2; }));
    EXPECT_EQ(Shown(dlg.list()), (Rows{u"none", u"zlib"}));  // Yes: the default list, all checked
    PressKey(WXK_ESCAPE);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(dlg.Result(), u"zlib");  // the caller keeps its value
  ASSERT_EQ(boxes.calls().size(), 2u);
  EXPECT_EQ(boxes.calls()[0].text, u"Reset to defaults?");
  EXPECT_EQ(boxes.calls()[0].caption, u"QVN (Quorvane)");
  EXPECT_EQ(boxes.calls()[0].style, uint32_t(MB_YESNO | MB_ICONEXCLAMATION));

  // Unchecking every row gives an empty list; the close box is a Cancel.
  COrderedItemListDlg empty(owner_);
  empty.SetLists(u"none", compression.defaults.GetString(), compression.full.GetString());
  EXPECT_EQ(RunModal(empty,
                     [&](wxDialog& d) {
                       ClickAt(CheckBoxOf(empty.list(), 0));
                       EXPECT_TRUE(PumpUntil([&] { return !empty.list()->IsItemChecked(0); }));
                       ClickButton(d, 1);
                     }),
            1);
  EXPECT_EQ(empty.Result(), u"");
  COrderedItemListDlg closed(owner_);
  closed.SetLists(u"none", compression.defaults.GetString(), compression.full.GetString());
  EXPECT_EQ(RunModal(closed, [](wxDialog& d) { d.Close(); }), 2);
}

}  // namespace qvn
