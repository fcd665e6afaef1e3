// From the address book to a running session, with the main window and a
// real sshd: a profile made only in the profile editor (gateway, user,
// stored password, a static and a dynamic mapping), named in the address
// book and started from there, carries data through both mappings.

#include <gtest/gtest.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/address_book_dlg.h"
#include "app/dialog_launchers.h"
#include "app/model/address_book_commands.h"
#include "app/model/grid_item_ids.h"
#include "app/model/main_commands.h"
#include "app/port_list_view.h"
#include "app/profile_editor_dlg.h"
#include "peers/echo_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "peers/tunnel_clients.h"
#include "platform/message_box_flags.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
#include "ui/folder_tree.h"
#include "ui/property_grid_items.h"
#include "ui/static_toolbar.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using uitest::ClickButton;
using uitest::PressKey;
using uitest::Pump;
using uitest::PumpUntil;
using uitest::WhenModalShown;

void Change(wxPropertyGrid* grid, int id, const wxVariant& value) {
  wxPGProperty* item = FindPropertyGridItem(grid, id);
  ASSERT_NE(item, nullptr) << id;
  grid->ChangePropertyValue(item, value);  // as an edit in the grid does, with its change event
  Pump(20);
}

void PressTool(wxAuiToolBar* bar, int id) {
  wxCommandEvent press(wxEVT_TOOL, id);
  press.SetEventObject(bar);
  bar->GetEventHandler()->AddPendingEvent(press);
}

// Adds a mapping through the port list's Add and the port dialog.
void AddMapping(CAddrBookItemEdit_PortListView* pane, long type, long local, const std::string& host, long port) {
  int rows = pane->list()->GetItemCount();
  WhenModalShown([&](wxDialog& d) {
    auto* grid = dynamic_cast<wxPropertyGrid*>(d.FindWindow(100));
    ASSERT_NE(grid, nullptr);
    Change(grid, kItemPortType, wxVariant(type));
    Change(grid, kItemLocalPort, wxVariant(local));
    if (type == 0) {
      Change(grid, kItemDestinationAddress, wxVariant(wxString(host)));
      Change(grid, kItemDestinationPort, wxVariant(port));
    }
    ClickButton(d, 1);
  });
  PressTool(pane->toolBar(), kCmdAddPort);
  EXPECT_TRUE(PumpUntil([&] { return pane->list()->GetItemCount() == rows + 1; }));
}

}  // namespace

TEST(AddressBookWithSessions, AProfileMadeInTheEditorRunsFromTheMainWindow) {
  test::TempDir config;
  ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.path().c_str(), 1), 0);  // the stored-password setting
  std::optional<test::TestAccount> account = test::EnsureTestAccount();
  if (!account) GTEST_SKIP() << "the password login needs the test account (root)";
  test::SshdPeer sshd{test::SshdOptions::WithLegacyAlgorithms()};
  ASSERT_TRUE(sshd.Start()) << sshd.Log();
  test::EchoServer echo;
  const int staticPort = test::FreeTcpPort();
  const int dynamicPort = test::FreeTcpPort();

  test::WindowFixture f{false};
  f.dialogs = GetDialogLaunchers();
  ASSERT_TRUE(f.dialogs.addressBook);
  f.Open();
  std::string profilePath = f.home.path() + "/Quorvane/session.profiles/office.qvn";

  WhenModalShown([&](wxDialog& window) {
    auto* book = dynamic_cast<CAddrBookDlg*>(&window);
    ASSERT_NE(book, nullptr);
    book->tree()->SelectItem(book->tree()->GetRootItem());
    Pump();
    WhenModalShown([&](wxDialog& editorWindow) {
      auto* editor = dynamic_cast<CAddrBookItemEditDlg*>(&editorWindow);
      ASSERT_NE(editor, nullptr);
      wxPropertyGrid* grid = editor->gridPane()->grid();
      Change(grid, kItemGatewayAddress, wxVariant(wxString("127.0.0.1")));
      Change(grid, kItemGatewayPort, wxVariant(long(sshd.port())));
      Change(grid, kItemUserAuthMethods, wxVariant(wxString("password")));
      Change(grid, kItemAutoLoginEnable, wxVariant(true));
      Change(grid, kItemAutoLoginUserSend, wxVariant(wxString(account->name)));
      Change(grid, kItemAutoLoginPasswordSend, wxVariant(wxString(account->password)));
      AddMapping(editor->portPane(), 0, staticPort, "127.0.0.1", echo.port());
      AddMapping(editor->portPane(), 1, dynamicPort, "", 0);
      uitest::Capture(&editorWindow, "profile_editor_new_profile");
      ClickButton(editorWindow, 1);
    });
    book->RunCommand(kCmdNewProfile);
    // Named in place, then started.
    ASSERT_TRUE(PumpUntil([&] { return book->tree()->GetEditControl() != nullptr; }));
    book->tree()->GetEditControl()->SelectAll();
    uitest::TypeText("office");
    PressKey(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(profilePath); }));
    Pump(50);
    PressKey(WXK_F7);
  });
  f.controller().OnAddressBook();
  // The engine asks about the new host key in the in-house box: Yes.
  WhenModalShown([](wxDialog& question) {
    EXPECT_EQ(question.GetTitle(), "Confirm | SSH2");
    ClickButton(question, IDYES);
  }, 30000);
  ASSERT_TRUE(PumpUntil([&] { return f.controller().HasSession(); }, 10000)) << "nothing was started";
  ASSERT_TRUE(PumpUntil([&] { return f.controller().state() == kStateConnected || !f.controller().HasSession(); },
                        30000))
      << f.LogText();
  ASSERT_EQ(f.controller().state(), kStateConnected) << f.LogText() << sshd.Log();
  EXPECT_NE(f.LogText().find("Ready!"), std::string::npos);

  // The password is in the file only scrambled.
  std::string file = test::ReadWholeFile(profilePath);
  EXPECT_EQ(file.find(account->password), std::string::npos);
  EXPECT_NE(file.find("Send=\"" + account->name + "\""), std::string::npos);

  // Data through the static mapping and through the dynamic one.
  std::string why;
  std::shared_ptr<SharedSocket> direct = test::ConnectLocal(staticPort);
  ASSERT_TRUE(direct);
  EXPECT_TRUE(test::EchoTransfer(*direct, 256 * 1024, 7, &why)) << why;
  std::shared_ptr<SharedSocket> socks = test::ConnectLocal(dynamicPort);
  ASSERT_TRUE(socks);
  ASSERT_EQ(test::Socks5Connect(*socks, echo.port()), 0);
  EXPECT_TRUE(test::EchoTransfer(*socks, 256 * 1024, 8, &why)) << why;

  f.controller().OnStop();
  EXPECT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000));
}

}  // namespace qvn
