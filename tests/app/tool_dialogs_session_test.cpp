// The Login Agent and Known hosts dialogs with the main window and a real
// sshd: with the agent on, the password typed at the first Start is stored
// and the next Start logs in without a prompt; the agent switched off in its
// dialog makes the next Start prompt again; a host deleted in the
// known-hosts dialog is asked about again at the next Start.

#include <gtest/gtest.h>

#include <functional>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "app/dialog_launchers.h"
#include "app/known_hosts_dialog.h"
#include "app/login_agent_dialog.h"
#include "app/model/main_commands.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "platform/message_box_flags.h"
#include "support/free_port.h"
#include "ui/wx_text.h"
#include "tool_clicks.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using test::WindowFixture;
using uitest::Pump;
using uitest::PumpUntil;

// Answers every modal dialog that opens while it lives: the password
// prompt gets the text of `answer` (none: it is cancelled), anything else
// is cancelled. Records their titles.
class ModalWatch : public wxTimer {
 public:
  ModalWatch() { Start(50); }
  ~ModalWatch() override { Stop(); }
  void Notify() override {
    if (busy_) return;
    wxDialog* d = uitest::FindModalDialog();
    if (!d || d == handled_) return;
    busy_ = true;
    handled_ = d;
    // The engine's host-key question is the in-house message box: Yes.
    if (d->GetTitle() == "Confirm | SSH2") {
      std::string text;
      std::function<void(wxWindow*)> collect = [&](wxWindow* w) {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) text += edit->GetValue().utf8_string();
        for (wxWindow* child : w->GetChildren()) collect(child);
      };
      collect(d);
      hostKeyBoxes.push_back(text);
      uitest::ClickButton(*d, IDYES);
      busy_ = false;
      return;
    }
    titles.push_back(d->GetTitle().utf8_string());
    if (answer.empty()) {
      d->EndModal(wxID_CANCEL);
    } else {
      Pump(150);
      uitest::TypeText(answer.c_str());
      uitest::PressKey(WXK_RETURN);
    }
    busy_ = false;
  }
  std::string answer;
  std::vector<std::string> titles;
  std::vector<std::string> hostKeyBoxes;  // the texts of the host-key questions answered

 private:
  wxDialog* handled_ = nullptr;
  bool busy_ = false;
};

struct AgentSessionRig {
  WindowFixture f{false};
  test::SshdPeer sshd{test::SshdOptions::WithLegacyAlgorithms()};
  std::optional<test::TestAccount> account = test::EnsureTestAccount();

  AgentSessionRig() { f.dialogs = GetDialogLaunchers(); }

  bool Prepare() {
    if (!account || !sshd.Start()) return false;
    test::WriteProfile(f.home, "gw", account->name, sshd.port(), {{0, test::FreeTcpPort(), "127.0.0.1:9"}},
                       "password");
    f.Open();
    return true;
  }

  // Starts the profile and waits for the session to be up (true) or gone.
  bool StartAndWaitReady() {
    f.controller().OnRecentTextChanged(u"gw");
    f.controller().OnStart();
    bool up = PumpUntil([&] { return f.controller().state() == kStateConnected || !f.controller().HasSession(); },
                        30000);
    return up && f.controller().state() == kStateConnected;
  }
  void Stop() {
    f.controller().OnStop();
    PumpUntil([&] { return !f.controller().HasSession(); }, 20000);
  }
  bool AgentHolds(const char* kind) const {
    for (const IKwAgentKey* e = f.app.agent.Keys().head; e; e = e->next)
      if (std::string(e->kind.GetString()) == kind) return true;
    return false;
  }
};

}  // namespace

TEST(ToolDialogsWithSessions, TheLoginAgentKeepsThePasswordUntilItIsSwitchedOff) {
  AgentSessionRig rig;
  if (!rig.account) GTEST_SKIP() << "the password login needs the test account (root)";
  ASSERT_TRUE(rig.Prepare()) << rig.sshd.Log();
  ASSERT_TRUE(rig.f.app.LoginAgentEnabled());

  {  // First Start: the new host key is accepted and the password typed.
    ModalWatch watch;
    watch.answer = rig.account->password;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText() << rig.sshd.Log();
    ASSERT_EQ(watch.hostKeyBoxes.size(), 1u);
    EXPECT_EQ(watch.titles.size(), 1u);
    rig.Stop();
  }
  EXPECT_TRUE(rig.AgentHolds("ssh-password"));

  {  // Second Start: the agent answers; nothing is asked.
    uitest::ScriptedMessageBoxes boxes;
    ModalWatch watch;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText();
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_TRUE(watch.hostKeyBoxes.empty());
    EXPECT_TRUE(watch.titles.empty());
    rig.Stop();
  }

  // The Login Agent dialog shows the stored password; switched off, OK.
  uitest::WhenModalShown([&](wxDialog& d) {
    auto& dialog = dynamic_cast<CLoginAgentDlg&>(d);
    EXPECT_EQ(dialog.list()->GetItemCount(), 1);
    EXPECT_EQ(dialog.list()->GetItemText(0, 0), "ssh-password");
    const wxRect screen = d.GetScreenRect();
    EXPECT_GE(screen.x, 0);  // wider than the main window, yet on the screen
    uitest::Capture(&d, "login_agent_dialog_with_session_password");
    test::ClickTool(*dialog.toolBar(), kLoginAgentSwitchId);
    uitest::ClickAt(uitest::CentreOf(d.FindWindow(1)));
  });
  rig.f.frame().RunCommand(kCmdLoginAgent);
  EXPECT_FALSE(rig.f.app.LoginAgentEnabled());

  {  // Third Start: the agent is off, so the password is asked again.
    uitest::ScriptedMessageBoxes boxes;
    ModalWatch watch;
    watch.answer = rig.account->password;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText();
    EXPECT_EQ(watch.titles.size(), 1u);
    EXPECT_TRUE(boxes.calls().empty());
    rig.Stop();
  }
}

TEST(ToolDialogsWithSessions, AHostDeletedInTheKnownHostsDialogIsAskedAboutAgain) {
  AgentSessionRig rig;
  if (!rig.account) GTEST_SKIP() << "the password login needs the test account (root)";
  ASSERT_TRUE(rig.Prepare()) << rig.sshd.Log();

  {  // The first Start stores the host key; the agent then keeps the password.
    ModalWatch watch;
    watch.answer = rig.account->password;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText() << rig.sshd.Log();
    EXPECT_EQ(watch.hostKeyBoxes.size(), 1u);
    rig.Stop();
  }
  {  // Known now: no question.
    ModalWatch watch;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText();
    EXPECT_TRUE(watch.hostKeyBoxes.empty());
    rig.Stop();
  }

  // The host's row is deleted and the list saved.
  uitest::ScriptedMessageBoxes confirm({IDYES});
  const std::string port = std::to_string(rig.sshd.port());
  uitest::WhenModalShown([&](wxDialog& d) {
    auto& dialog = dynamic_cast<CSSHKnownHostsDlg&>(d);
    wxListCtrl& list = *dialog.list();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "127.0.0.1");
    EXPECT_EQ(list.GetItemText(0, 1), port);
    uitest::Capture(&d, "known_hosts_dialog_with_session_host");
    list.SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    uitest::ClickButton(d, kDeleteKnownHostsId);
    PumpUntil([&] { return list.GetItemCount() == 0; });
    uitest::ClickButton(d, 1);
  });
  rig.f.frame().RunCommand(kCmdKnownHosts);
  ASSERT_EQ(confirm.calls().size(), 1u);

  {  // The next Start asks about the host key again.
    ModalWatch watch;
    ASSERT_TRUE(rig.StartAndWaitReady()) << rig.f.LogText();
    ASSERT_EQ(watch.hostKeyBoxes.size(), 1u);
    EXPECT_NE(watch.hostKeyBoxes[0].find("can't be established"), std::string::npos) << watch.hostKeyBoxes[0];
    rig.Stop();
  }
}

}  // namespace qvn
