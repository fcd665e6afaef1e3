// The connection log: lines kept while it is closed, shown in order when it
// opens, never joined; a panel placed over the owner's client area, on top
// of what is there, following the owner; no line lost while the owner hides.

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "ui/log_buffer.h"
#include "ui/log_panel.h"
#include "ui/system_colours.h"
#include "ui/system_metrics.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(LogBufferRules, LinesInOrderAndNeverJoined) {
  IKwLogBuffer buffer;
  buffer.AppendLine(u"Connecting...");
  buffer.AppendLine(u"");
  buffer.AppendLine(nullptr);
  EXPECT_EQ(buffer.text(), u"Connecting...\r\n\r\n\r\n");
  buffer.Assign(u"taken back without a line end");
  buffer.AppendLine(u"Ready!");
  EXPECT_EQ(buffer.text(), u"taken back without a line end\r\nReady!\r\n");
  EXPECT_EQ(buffer.Take(), u"taken back without a line end\r\nReady!\r\n");
  EXPECT_TRUE(buffer.empty());
}

TEST(LogPanelRules, PanelRectKeepsItsLeastSizeCentred) {
  EXPECT_EQ(IKwLogPanel::PanelRect(wxSize(800, 600), 22), wxRect(44, 66, 712, 468));
  // Smaller than 14 x 11 captions: 10 x 5 captions, centred.
  EXPECT_EQ(IKwLogPanel::PanelRect(wxSize(200, 100), 22), wxRect(-10, -5, 220, 110));
  EXPECT_EQ(IKwLogPanel::PanelRect(wxSize(308, 300), 22), wxRect(44, 66, 220, 168));
}

class LogPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new wxFrame(nullptr, wxID_ANY, "QVN | Quorvane", wxPoint(60, 50), wxSize(640, 480));
    list = new wxListCtrl(owner, wxID_ANY, wxPoint(0, 0), owner->GetClientSize(), wxLC_REPORT);
    list->SetBackgroundColour(wxColour(200, 30, 30));
    owner->Show();
    uitest::Pump(80);
  }
  void TearDown() override { owner->Destroy(); }
  std::u16string Shown() { return ToU16String(log.textControl()->GetValue()); }

  wxFrame* owner = nullptr;
  wxListCtrl* list = nullptr;
  IKwLogPanel log;
};

TEST_F(LogPanelTest, LinesAppendedWhileClosedAppearInOrderAndSurviveReopening) {
  log.AppendLine(u"Connecting to gateway1 ...");
  log.AppendLine(u"Ready!");
  log.Show(owner);
  ASSERT_TRUE(log.IsVisible());
  EXPECT_EQ(Shown(), u"Connecting to gateway1 ...\r\nReady!\r\n");
  EXPECT_EQ(log.textControl()->GetInsertionPoint(), log.textControl()->GetLastPosition());
  log.AppendLine(u"Stopped.");
  log.Close();
  EXPECT_FALSE(log.IsVisible());
  EXPECT_FALSE(log.window());
  log.AppendLine(u"Connecting again");
  log.Show(owner);
  EXPECT_EQ(Shown(), u"Connecting to gateway1 ...\r\nReady!\r\nStopped.\r\nConnecting again\r\n");
}

TEST_F(LogPanelTest, ClearEmptiesTheLogShownOrKept) {
  log.AppendLine(u"old session");
  log.Clear();
  log.Show(owner);
  EXPECT_EQ(Shown(), u"");
  log.AppendLine(u"shown");
  log.Clear();
  EXPECT_EQ(Shown(), u"");
  log.AppendLine(u"next");  // no line end left over from before
  log.Close();
  EXPECT_EQ(log.GetText(), u"next\r\n");
}

TEST_F(LogPanelTest, AppendingWithTheCaretInsideTheTextNeverJoinsLines) {
  log.Show(owner);
  log.AppendLine(u"first");
  log.textControl()->SetInsertionPoint(3);
  log.AppendLine(u"second");
  EXPECT_EQ(Shown(), u"first\r\nsecond\r\n");
}

TEST_F(LogPanelTest, PanelLiesOverTheClientAreaOnTopOfTheListAndFollowsTheOwner) {
  for (int i = 1; i <= 40; ++i) log.AppendLine(ToU16String(wxString::Format("[%02d] channel %d opened", i, i)).c_str());
  log.Show(owner);
  uitest::Pump(100);
  int cap = IKwMetrics::Current().cyCaption;
  wxRect expected = IKwLogPanel::PanelRect(owner->GetClientSize(), cap);
  expected.SetPosition(owner->ClientToScreen(expected.GetPosition()));
  EXPECT_EQ(log.window()->GetScreenRect(), expected);
  wxImage shot = uitest::Capture(owner, "log_panel_over_list");
  wxPoint inPanel = expected.GetPosition() - owner->GetScreenPosition() + wxPoint(2, 2);
  wxPoint outside = wxPoint(5, 200);  // the list left of the panel
  EXPECT_EQ(wxColour(shot.GetRed(inPanel.x, inPanel.y), shot.GetGreen(inPanel.x, inPanel.y),
                     shot.GetBlue(inPanel.x, inPanel.y)),
            GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(wxColour(shot.GetRed(outside.x, outside.y), shot.GetGreen(outside.x, outside.y),
                     shot.GetBlue(outside.x, outside.y)),
            wxColour(200, 30, 30));
  owner->Move(150, 120);
  EXPECT_TRUE(uitest::PumpUntil([&] {
    wxRect now = IKwLogPanel::PanelRect(owner->GetClientSize(), cap);
    now.SetPosition(owner->ClientToScreen(now.GetPosition()));
    return log.window()->GetScreenRect() == now;
  }));
}

TEST_F(LogPanelTest, CloseButtonClosesAndKeepsTheText) {
  log.AppendLine(u"kept");
  log.Show(owner);
  uitest::Pump(100);
  wxWindow* close = log.window()->FindWindow(1);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->GetLabel(), "Close");
  uitest::ClickAt(uitest::CentreOf(close));
  EXPECT_TRUE(uitest::PumpUntil([&] { return !log.window(); }));
  EXPECT_EQ(log.GetText(), u"kept\r\n");
}

// The panel is a window of its own: without the owner's table a key such as
// F9 (the log's own toggle) would do nothing while the log has the focus.
TEST_F(LogPanelTest, TheOwnersKeysWorkWhileThePanelHasTheFocus) {
  std::vector<int> commands;
  owner->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { commands.push_back(e.GetId()); });
  const wxAcceleratorEntry keys[] = {{wxACCEL_NORMAL, WXK_F9, 1512}, {wxACCEL_SHIFT, WXK_F7, 1502}};
  owner->SetAcceleratorTable(wxAcceleratorTable(2, keys));
  log.Show(owner);
  log.SetFocus();
  ASSERT_TRUE(uitest::PumpUntil([&] { return wxWindow::FindFocus() == log.textControl(); }));
  uitest::PressKey(WXK_F7, wxMOD_SHIFT);
  uitest::PressKey(WXK_F9);
  ASSERT_TRUE(uitest::PumpUntil([&] { return commands.size() == 2; }));
  EXPECT_EQ(commands, (std::vector<int>{1502, 1512}));
}

// A line written while the owner is hidden (in the notification area) used
// to go beside the text and be overwritten when the log closed.
TEST_F(LogPanelTest, LinesWhileTheOwnerIsHiddenAreKept) {
  log.Show(owner);
  log.AppendLine(u"before");
  owner->Hide();
  uitest::Pump(50);
  EXPECT_FALSE(log.IsVisible());
  log.AppendLine(u"while hidden");
  owner->Show();
  EXPECT_TRUE(uitest::PumpUntil([&] { return log.IsVisible(); }));
  log.Close();
  log.AppendLine(u"after");
  EXPECT_EQ(log.GetText(), u"before\r\nwhile hidden\r\nafter\r\n");
}

}  // namespace
}  // namespace qvn
