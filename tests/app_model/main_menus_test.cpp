// The enabling of the main window's commands and the contents of its menus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/main_commands.h"
#include "app/model/main_menus.h"
#include "platform/file_system.h"

using namespace qvn;

namespace {

// "id:text:e/g[:c]" per item, "-" for a separator.
std::string Describe(const std::vector<MenuItem>& items) {
  std::string out;
  for (const MenuItem& i : items) {
    if (!out.empty()) out += " ";
    // Id 0 marks a separator, so its text and flags are never printed; the leading space is
    // already in place by then.
    if (i.id == 0) {
      out += "-";
      continue;
    }
    out += std::to_string(i.id) + ":" + NativePath(i.text.c_str()) + ":" + (i.enabled ? "e" : "g");
    // A checkable item gets a suffix either way, ":c" or ":u", so the expected strings also tell
    // an unchecked item from one that cannot be checked at all, which ends in plain ":e" or ":g".
    if (i.checkable) out += i.checked ? ":c" : ":u";
  }
  return out;
}

}  // namespace

TEST(CommandStates, ByStateAndProfileText) {
  // In state 0 the profile box and Start follow the text, and the address book follows only the
  // book flag. In states 1 to 3 only Stop is on, whatever the text.
  struct Case {
    int32_t state;
    const char16_t* text;
    bool book;
    bool box, start, stop, addressBook;
  } cases[] = {
      {0, u"", true, false, false, false, true},        {0, u"a", true, true, true, false, true},
      {0, u"a", false, true, true, false, false},       {1, u"", true, false, false, true, false},
      {1, u"a", true, false, false, true, false},       {2, u"a", true, false, false, true, false},
      {3, u"", true, false, false, true, false},        {3, u"a", true, false, false, true, false},
  };
  for (const Case& c : cases) {
    CommandStates s = ComputeCommandStates(c.state, c.text, c.book);
    EXPECT_EQ(s.profileBox, c.box) << c.state;
    EXPECT_EQ(s.start, c.start) << c.state;
    EXPECT_EQ(s.stop, c.stop) << c.state;
    EXPECT_EQ(s.addressBook, c.addressBook) << c.state;
  }
}

TEST(MainMenus, ToolsMenuChecksAndGraysByStateAndDialogs) {
  ToolsMenuContext c;
  c.loginAgentOn = true;
  c.haveLoginAgent = c.haveKnownHosts = c.haveOptions = c.haveAbout = true;
  EXPECT_EQ(Describe(BuildToolsMenu(c)),
            "1510:Login &Agent:e:c 1511:&SSH Known Hosts:e 1512:Connection &Log:e:u - 1515:&Options...:e - "
            "1530:Visit Product &Homepage:e 57664:&About Quorvane:e - 57665:E&xit:e");
  // The context is reused with haveOptions still true, so Options turns gray here because of the
  // state alone.
  c.state = kStateConnected;
  c.logVisible = true;
  c.loginAgentOn = false;
  EXPECT_EQ(Describe(BuildToolsMenu(c)),
            "1510:Login &Agent:e:u 1511:&SSH Known Hosts:e 1512:Connection &Log:e:c - 1515:&Options...:g - "
            "1530:Visit Product &Homepage:e 57664:&About Quorvane:e - 57665:E&xit:e");
  // Dialogs that are not there yet: their commands are grayed.
  ToolsMenuContext none;
  // Connection Log, Homepage and Exit depend on no dialog flag and stay enabled even in a default
  // context.
  EXPECT_EQ(Describe(BuildToolsMenu(none)),
            "1510:Login &Agent:g:u 1511:&SSH Known Hosts:g 1512:Connection &Log:e:u - 1515:&Options...:g - "
            "1530:Visit Product &Homepage:e 57664:&About Quorvane:g - 57665:E&xit:e");
}

TEST(MainMenus, ContextMenusAndSessionGraying) {
  EXPECT_EQ(Describe(BuildPortListMenu(true)), "754:Session Info:e 755:Copy Local Access IP:e - 1512:Connection Log:e");
  EXPECT_EQ(Describe(BuildPortListMenu(false)), "754:Session Info:g 755:Copy Local Access IP:g - 1512:Connection Log:e");
  // The address item yields a one-entry menu only when the flag is true; otherwise the menu is
  // empty rather than grayed, and Describe returns "".
  EXPECT_EQ(Describe(BuildTaskPanelMenu(kAddressItemId, true)), "755:Copy Local Access IP:e");
  EXPECT_EQ(Describe(BuildTaskPanelMenu(kAddressItemId, false)), "");
  EXPECT_EQ(Describe(BuildTaskPanelMenu(0, true)), "");

  std::vector<MenuItem> tray = {{kCmdStart, u"&Start"}, {kCmdStop, u"Sto&p"}, {kCmdTrayRestore, u"St&atus"}};
  GraySessionCommands(tray, true);
  EXPECT_EQ(Describe(tray), "1501:&Start:g 1502:Sto&p:e 765:St&atus:e");
  // The first call left Start grayed. It is enabled again by hand, so the ":e" expected below
  // shows that the second call leaves Start alone, not that it can re-enable it.
  tray[0].enabled = true;
  GraySessionCommands(tray, false);
  EXPECT_EQ(Describe(tray), "1501:&Start:e 1502:Sto&p:g 765:St&atus:e");
}
