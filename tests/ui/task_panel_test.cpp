// The side task panel: groups and items laid out with the pair margins,
// the drag of its right edge within its bounds, the owner told of each
// accepted step and of a right click on an item.

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "ui/resource_images.h"
#include "ui/system_metrics.h"
#include "ui/task_panel.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

TEST(TaskPanelRules, GripWidthAndDragBounds) {
  EXPECT_EQ(TaskPanelGripWidth(10, 1), 5);
  EXPECT_EQ(TaskPanelGripWidth(1, 1), 2);  // half is 0
  EXPECT_EQ(TaskPanelGripWidth(-4, 2), 4);
  // 5 scroll bars of 15 = 75; a parent of 600: strictly between 75 and 525.
  EXPECT_FALSE(AcceptTaskPanelWidth(75, 600, 15));
  EXPECT_TRUE(AcceptTaskPanelWidth(76, 600, 15));
  EXPECT_TRUE(AcceptTaskPanelWidth(524, 600, 15));
  EXPECT_FALSE(AcceptTaskPanelWidth(525, 600, 15));
}

TEST(TaskPanelRules, LongLinesWrapAtBlanksAndOverlongWordsAtTheEdge) {
  // One unit per character: a width of 10 takes ten characters.
  const auto measure = [](const wxString& text) { return static_cast<int>(text.length()); };
  struct Case {
    const char* text;
    std::vector<wxString> lines;
  };
  const Case cases[] = {
      {"fits here", {"fits here"}},
      {"", {""}},
      {"two\nlines", {"two", "lines"}},
      {"hmac-sha1 (MAC) and more", {"hmac-sha1", "(MAC) and", "more"}},
      {"SSH-2.0-OpenSSH_9.2p1 x", {"SSH-2.0-Op", "enSSH_9.2p", "1 x"}},
      {"exactly 10\n\nnext", {"exactly 10", "", "next"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapTaskItemText(c.text, 10, measure), c.lines) << c.text;
}

class TaskPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(30, 30), wxSize(600, 420));
    panel = new IKwTaskPanel(owner, 1000, wxPoint(0, 0), wxSize(220, 420));
    new wxWindow(owner, wxID_ANY, wxPoint(220, 0), wxSize(380, 420));  // a second child: no auto-fill
    owner->Bind(QVN_EVT_TASK_PANEL, [this](wxCommandEvent& e) { notices.emplace_back(e.GetInt(), e.GetExtraLong()); });
    owner->Show();
    uitest::Pump(50);
  }
  void TearDown() override { owner->Destroy(); }

  // The groups of a connected main window.
  void FillConnected() {
    panel->SetImage(162, LoadBitmapResource(162));
    panel->SetImage(163, LoadBitmapResource(163));
    IKwTaskPanel::Group* access = panel->AddGroup(1051, "Local Access Point");
    access->special = true;
    access->expandable = false;
    access->iconId = 162;
    IKwTaskPanel::Item* caption = access->AddItem(1052, "IP Address");
    caption->bold = true;
    IKwTaskPanel::Item* value = access->AddItem(1052, "127.0.0.1");
    SetTaskItemPairMargins(value, panel, caption);
    IKwTaskPanel::Item* gatewayCaption = access->AddItem(0, "Remote Access Gateway");
    gatewayCaption->bold = true;
    IKwTaskPanel::Item* gateway = access->AddItem(0, "alice@gateway1 (Port:2222)");
    SetTaskItemPairMargins(gateway, panel, gatewayCaption);
    IKwTaskPanel::Group* details = panel->AddGroup(1060, "Connection Details");
    details->AddItem(0, "SSH2 (SSH-2.0-OpenSSH_9.2 & friends)");
    IKwTaskPanel::Item* last = details->AddItem(0, "aes128-ctr (local) / aes128-ctr (server) (Cipher)\nhmac-sha1 (MAC)\nnone (Compression)");
    last->margins.bottom = 3 * panel->GetPaintManager().itemMargins.bottom;
    panel->Reposition();
  }

  void Mouse(wxEventType type, int x, bool leftDown) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, 100));
    e.m_leftDown = leftDown;
    e.SetEventObject(panel);
    panel->ProcessWindowEvent(e);
  }

  wxFrame* owner = nullptr;
  IKwTaskPanel* panel = nullptr;
  std::vector<std::pair<int, long>> notices;
};

TEST_F(TaskPanelTest, GroupsAndPairMarginsLayOut) {
  FillConnected();
  int bottom = panel->GetPaintManager().itemMargins.bottom;
  IKwTaskPanel::Group* access = panel->FindGroup(1051);
  ASSERT_TRUE(access);
  EXPECT_EQ(panel->FindGroup(1060), panel->GetGroup(1));
  EXPECT_FALSE(panel->FindGroup(9));
  IKwTaskPanel::Item* caption = access->items[0].get();
  IKwTaskPanel::Item* value = access->items[1].get();
  EXPECT_EQ(caption->margins.bottom, -bottom);
  EXPECT_EQ(value->margins.bottom, 3 * bottom);
  // The pair sits tight: the value starts right under its caption.
  const IKwTaskPanel::Margins& m = panel->GetPaintManager().itemMargins;
  EXPECT_EQ(value->rect.y, caption->rect.GetBottom() + 1 + m.bottom - bottom + m.top);
  // A three-line item is (at least) three lines high, every line wrapped
  // into the item's width: a line too long for the panel wraps instead of
  // running past its edge.
  IKwTaskPanel::Item* version = panel->FindGroup(1060)->items[0].get();
  IKwTaskPanel::Item* details = panel->FindGroup(1060)->items[1].get();
  const int lineHeight = version->rect.height / static_cast<int>(version->lines.size());
  EXPECT_GE(details->lines.size(), 3u);
  EXPECT_EQ(details->rect.height, static_cast<int>(details->lines.size()) * lineHeight);
  EXPECT_EQ(details->lines.back(), "none (Compression)");
  for (IKwTaskPanel::Item* item : {version, details}) {
    for (const wxString& line : item->lines) EXPECT_LE(panel->GetTextExtent(line).x, item->rect.width) << line;
  }
  EXPECT_EQ(wxJoin(wxArrayString(version->lines.size(), version->lines.data()), ' ', wxT('\0')), version->caption);
  uitest::Capture(panel, "task_panel_connected");

  access->RemoveAllItems();
  access->iconId = 163;
  access->AddItem(0, "Not connected.")->margins.bottom = 3 * bottom;
  panel->Reposition();
  uitest::Capture(panel, "task_panel_idle");
  EXPECT_EQ(access->items.size(), 1u);

  // An ordinary group folds on a click of its caption; the special one not.
  wxRect folding = panel->FindGroup(1060)->captionRect;
  uitest::ClickAt(panel->ClientToScreen(folding.GetPosition() + wxPoint(30, 5)));
  EXPECT_FALSE(panel->FindGroup(1060)->expanded);
  uitest::ClickAt(panel->ClientToScreen(access->captionRect.GetPosition() + wxPoint(30, 5)));
  EXPECT_TRUE(access->expanded);
}

TEST_F(TaskPanelTest, RightClickOnAnItemTellsTheOwner) {
  FillConnected();
  IKwTaskPanel::Item* address = panel->FindGroup(1051)->items[1].get();
  uitest::ClickAt(panel->ClientToScreen(address->rect.GetPosition() + wxPoint(3, 3)), wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(uitest::PumpUntil([&] { return !notices.empty(); }));
  EXPECT_EQ(notices[0], std::make_pair(kTaskPanelItemRightClick, 1052L));
  notices.clear();
  uitest::ClickAt(panel->ClientToScreen(wxPoint(3, panel->GetClientSize().y - 3)), wxMOUSE_BTN_RIGHT);
  uitest::Pump(100);
  EXPECT_TRUE(notices.empty());
}

TEST_F(TaskPanelTest, DraggingTheEdgeWithTheMouseWidensThePanel) {
  wxUIActionSimulator sim;
  wxPoint at = panel->ClientToScreen(wxPoint(panel->GripRect().x + 1, 50));
  sim.MouseMove(at);
  uitest::Pump(30);
  sim.MouseDown();
  uitest::Pump(30);
  EXPECT_TRUE(panel->IsResizing());
  sim.MouseMove(at + wxPoint(30, 0));
  uitest::Pump(60);
  sim.MouseUp();
  uitest::Pump(60);
  EXPECT_FALSE(panel->IsResizing());
  EXPECT_EQ(panel->GetSize().x, 250);
  EXPECT_FALSE(notices.empty());
}

TEST_F(TaskPanelTest, DragStepsOutsideTheBoundsChangeNothingAndCaptureLossEndsTheDrag) {
  int cxV = IKwMetrics::Current().cxVScroll;
  wxRect grip = panel->GripRect();
  int x = grip.x + grip.width / 2;
  Mouse(wxEVT_LEFT_DOWN, x, true);
  ASSERT_TRUE(panel->IsResizing());
  // Narrower than 5 scroll bars: refused, nothing changes.
  Mouse(wxEVT_MOTION, x - (220 - 5 * cxV), true);
  EXPECT_EQ(panel->GetSize().x, 220);
  EXPECT_TRUE(notices.empty());
  // Within the bounds: taken, the owner is told.
  Mouse(wxEVT_MOTION, x + 40, true);
  EXPECT_EQ(panel->GetSize().x, 260);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, kTaskPanelWidthDragged);
  // Up to within 5 scroll bars of the parent's right edge: refused.
  Mouse(wxEVT_MOTION, x + 40 + (600 - 5 * cxV - 260), true);
  EXPECT_EQ(panel->GetSize().x, 260);
  if (panel->HasCapture()) panel->ReleaseMouse();
  wxMouseCaptureLostEvent lost;
  lost.SetEventObject(panel);
  panel->ProcessWindowEvent(lost);
  EXPECT_FALSE(panel->IsResizing());
  Mouse(wxEVT_MOTION, x + 80, true);
  EXPECT_EQ(panel->GetSize().x, 260);
}

}  // namespace
}  // namespace qvn
