// The layer every control stands on: the UTF-16 bridge, the metric
// fallbacks, the wait cursor and the list-column helpers.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "foundation/column_widths.h"
#include "foundation/wait_cursor.h"
#include "ui/list_view_columns.h"
#include "ui/system_metrics.h"
#include "ui/wx_cursor_hooks.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(TextBridgeRules, RoundTripsAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::u16string back;  // what comes back after wx
    // Counted in wx characters, not UTF-16 units: "key ", the key sign and " end" make 4 + 1 + 4 =
    // 9, although the pair makes the input 10 units long.
    size_t wxLength;
  };
  const Case cases[] = {
      {u"", u"", 0},
      {u"plain ASCII", u"plain ASCII", 11},
      {u"Gr\u00FC\u00DFe \u0436", u"Gr\u00FC\u00DFe \u0436", 7},
      {u"key \U0001F511 end", u"key \U0001F511 end", 9},  // one wx character for the pair
      {u"a\xD800z", u"a\uFFFDz", 3},                       // lone high surrogate
      {u"a\xDC00", u"a\uFFFD", 2},                          // lone low surrogate
      {u"\xDC00\xD800", u"\uFFFD\uFFFD", 2},                // reversed pair
  };
  for (const Case& c : cases) {
    wxString w = ToWxString(c.in.c_str(), static_cast<int32_t>(c.in.size()));
    EXPECT_EQ(w.length(), c.wxLength);
    EXPECT_EQ(ToU16String(w), c.back);
    IKwWideString assigned;
    AssignFromWx(assigned, w);
    // Built from the stored length, not up to the terminator, so a wrong length fails even when
    // the characters are right.
    EXPECT_EQ(std::u16string(assigned.GetString(), size_t(assigned.length)), c.back);
  }
  EXPECT_TRUE(ToWxString(nullptr).empty());
  // Without a length the text ends at its first null character.
  EXPECT_EQ(ToWxString(u"stops\0here"), wxString("stops"));
  // A wx character outside UTF-16's range cannot be written: U+FFFD.
  wxString beyond;
  // One past U+10FFFF, the last code point that a surrogate pair can express.
  beyond.append(1, wxUniChar(0x110000));
  EXPECT_EQ(ToU16String(beyond), u"\uFFFD");
}

TEST(TextBridgeRules, WipedTextIsEmpty) {
  wxString secret("pass phrase");
  WipeWxString(secret);
  EXPECT_TRUE(secret.empty());
}

TEST(MetricRules, GtkUnknownsTakeTheFallback) {
  EXPECT_EQ(ResolveMetric(-1, 22), 22);
  // Zero counts as unknown just as -1 does, while a positive value is kept even when it is below
  // the fallback, as 15 against 17 shows.
  EXPECT_EQ(ResolveMetric(0, 1), 1);
  EXPECT_EQ(ResolveMetric(15, 17), 15);
  IKwMetrics m = IKwMetrics::Fallback();
  EXPECT_EQ(m.Get(SM_CXBORDER), 1);
  EXPECT_EQ(m.Get(SM_CYCAPTION), 22);
  EXPECT_EQ(m.Get(SM_CYMENU), 20);
  EXPECT_EQ(m.Get(SM_CXDLGFRAME), 3);
  EXPECT_EQ(m.Get(SM_CXVSCROLL), 17);
  // Not a stored value: the screen height less one caption.
  EXPECT_EQ(m.Get(SM_CYFULLSCREEN), m.cyScreen - m.cyCaption);
  // An index that is not in the table gives 0.
  EXPECT_EQ(m.Get(999), 0);
}

TEST(SystemMetrics, EveryMetricOfThisDisplayIsAUsableSize) {
  IKwMetrics m = IKwMetrics::Current();
  for (size_t i = 0; i < kMetricRowCount; ++i) EXPECT_GT(m.Get(kMetricRows[i].index), 0) << kMetricRows[i].index;
  // The run's Xvfb screen.
  EXPECT_EQ(m.cxScreen, 1280);
  EXPECT_EQ(m.cyScreen, 1024);
  EXPECT_EQ(m.virtualScreen, wxRect(0, 0, 1280, 1024));
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1280);
}

TEST(WaitCursor, NestedHoldersKeepTheBusyCursorUntilTheOutermostEnds) {
  // The busy state belongs to the whole process, so one left over from an earlier test would make
  // the checks below meaningless.
  ASSERT_FALSE(wxIsBusy());
  {
    IKwWaitCursor outer;
    EXPECT_TRUE(wxIsBusy());
    {
      IKwWaitCursor inner;
      EXPECT_TRUE(wxIsBusy());
    }
    // The inner holder has ended, but the outer one still stands, so the cursor must stay busy.
    EXPECT_TRUE(wxIsBusy());
  }
  EXPECT_FALSE(wxIsBusy());
  EXPECT_FALSE(UiCursorHooks().IsWaitShowing());
}

TEST(ListColumns, WidthsTextRoundTripsThroughAReportList) {
  wxFrame frame(nullptr, wxID_ANY, "columns");
  auto* list = new wxListCtrl(&frame, wxID_ANY, wxDefaultPosition, wxSize(400, 200), wxLC_REPORT);
  list->AppendColumn("Port Number", wxLIST_FORMAT_LEFT, 80);
  list->AppendColumn("Description", wxLIST_FORMAT_LEFT, 180);
  IKwListCtrlColumns columns(*list);
  IKwWideString text;
  GetColumnWidths(text, columns);
  EXPECT_EQ(std::u16string(text.GetString()), u"80,180");
  // -1 leaves its column alone, so the second stays at 180, and 55 is dropped because there is no
  // third column.
  ApplyColumnWidths(u"120,-1,55", columns);
  EXPECT_EQ(list->GetColumnWidth(0), 120);
  EXPECT_EQ(list->GetColumnWidth(1), 180);

  auto* icons = new wxListCtrl(&frame, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxLC_ICON);
  IKwListCtrlColumns none(*icons);
  EXPECT_EQ(none.GetColumnCount(), -1);
  // text still holds "80,180" from above, so this also shows that a list without columns clears
  // the old content.
  GetColumnWidths(text, none);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
}  // namespace qvn
