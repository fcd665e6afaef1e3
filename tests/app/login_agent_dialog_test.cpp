// The Login Agent dialog on a real display: the rows of the program's store,
// keys added from files with their pass phrase asked in the input dialog,
// the command states, removals with their question, and OK and Cancel with
// the switch written to options.inx.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/listctrl.h>

#include "app/login_agent_dialog.h"
#include "app/model/app_context.h"
#include "app/model/text_convert.h"
#include "foundation/xml_file.h"
#include "key_fixtures.h"
#include "platform/message_box_flags.h"
#include "ssh/settings/app_options.h"
#include "support/temp_dir.h"
#include "ui/wx_text.h"
#include "tool_clicks.h"
#include "ui_support/ui_test.h"

namespace qvn {
namespace {

using test::TempDir;

// A program context on a home folder of its own, with two key pairs in its
// key folder (one plain, one with a pass phrase) and a stored password.
struct AgentHome {
  // Members are destroyed in reverse order, so the folder, declared first, is still there while
  // app is torn down.
  TempDir dir;
  AppContext app;
  std::string keys;

  AgentHome() {
    // The home path has to be set before any GetFolderPath call, since the key folder is found
    // from it.
    app.settings.homePath.Reassign(FromAnsi(dir.path().c_str()).c_str());
    IKwWideString folder;
    app.settings.GetFolderPath(folder, kKeysFolderKind);
    keys = ToAnsi(folder.GetString());
    // Each run writes a private file and its .pub, so the folder ends up with four files for two
    // pairs. The -C text is the comment the dialog shows in its third column.
    test::MustRun("ssh-keygen -q -t rsa -b 1024 -m PEM -N '' -C plain -f " + keys + "/plain");
    test::MustRun("ssh-keygen -q -t dsa -m PEM -N 'dsa phrase' -C locked -f " + keys + "/locked");
    // The switch starts on, so turning it off is a visible change for OK to write and for Cancel
    // to drop.
    app.options.optionFlags = kOptionLoginAgent;
    uint8_t id[16] = {1, 2, 3};
    const uint8_t secret[] = {'p', 'w'};
    IKwAgentRequest password;
    password.kind = "ssh-password";
    password.id = id;
    password.idLength = 16;
    password.secret = secret;
    password.secretLength = 2;
    // The password goes straight into the store, not through the dialog, which makes it the entry
    // that existed before the dialog opened.
    app.agent.Keys().Add(password);
  }
  std::u16string Key(const std::string& name) const { return FromAnsi((keys + "/" + name).c_str()); }
  // Walks the store from its head, so the result has the store's own order, which differs from the
  // sorted order of the dialog's list.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const IKwAgentKey* e = app.agent.Keys().head; e; e = e->next) kinds.push_back(e->kind.GetString());
    return kinds;
  }
  // Keeps three outcomes apart: "(no file)" when options.inx cannot be loaded, "(none)" when the
  // root element or the attribute is missing, otherwise the attribute's text. The text is copied
  // into value before the document is freed.
  std::string LoginAgentAttribute() const {
    IKwWideString folder;
    app.settings.GetFolderPath(folder, kAppFolderKind);
    IKwXmlNode* doc = nullptr;
    std::string value = "(no file)";
    if (LoadXmlFile(doc, (std::u16string(folder.GetString()) + u"/options.inx").c_str())) {
      IKwXmlNode* root = IKwXmlNode::FindPath(doc, u"QuorvaneOptions", nullptr, false);
      const char16_t* v = root ? root->GetAttribute(u"LoginAgent", nullptr) : nullptr;
      value = v ? ToAnsi(v) : "(none)";
    }
    FreeXmlDocument(doc);
    return value;
  }
};

// Returns a whole column from top to bottom, so one comparison checks the row count, the order and
// the texts.
std::vector<std::string> Column(wxListCtrl& list, int column) {
  std::vector<std::string> texts;
  for (long i = 0; i < list.GetItemCount(); ++i) texts.push_back(list.GetItemText(i, column).ToStdString());
  return texts;
}

}  // namespace

TEST(LoginAgentDialog, AddsKeysFromFilesAndOkKeepsThemWithTheSwitch) {
  AgentHome home;
  std::vector<std::string> prompts;
  // chooseKeyFiles is left alone here, so the Add command opens the real file dialog; the Cancel
  // test replaces it.
  CLoginAgentDlg dialog(nullptr, home.app);
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "Login Agent");
    wxListCtrl& list = *dialog.list();
    IKwStaticToolBar& bar = *dialog.toolBar();
    EXPECT_EQ(list.GetId(), kLoginAgentListId);
    EXPECT_EQ(bar.GetName(), "Menu");
    const std::pair<int, const char*> tools[] = {{kLoginAgentSwitchId, "Enable/Disable Login Agent"},
                                                 {kAddAgentKeysId, "Add Private/Public Key"},
                                                 {kRemoveSelectedEntriesId, "Remove Selected Entry"},
                                                 {kRemoveAllEntriesId, "Remove All"}};
    for (const auto& [id, label] : tools) {
      ASSERT_TRUE(bar.FindTool(id)) << id;
      EXPECT_EQ(bar.FindTool(id)->GetLabel(), label);
      EXPECT_TRUE(bar.GetToolFits(id)) << id;
    }
    EXPECT_EQ(bar.FindTool(kLoginAgentSwitchId)->GetKind(), wxITEM_CHECK);
    ASSERT_EQ(list.GetColumnCount(), 4);
    EXPECT_EQ(Column(list, 0), std::vector<std::string>{"ssh-password"});
    EXPECT_TRUE(bar.GetToolToggled(kLoginAgentSwitchId));
    // Remove Selected needs a selected row, while Remove All needs only a row, and the stored
    // password is one.
    EXPECT_FALSE(bar.GetToolEnabled(kRemoveSelectedEntriesId));
    EXPECT_TRUE(bar.GetToolEnabled(kRemoveAllEntriesId));
    EXPECT_GE(d.GetSize().x, 390);
    EXPECT_EQ(d.GetSize().y, 290);

    // The file dialog opens in the key folder; all its files are chosen:
    // both halves of each pair, which load each pair once.
    uitest::WhenNativeDialogShown([](const wxRect& chooser) {
      // The chooser needs time to list the folder, or Ctrl+A would find nothing to select.
      uitest::Pump(600);
      uitest::CaptureScreen(chooser, "login_agent_add_keys");
      uitest::PressKey('A', wxMOD_CONTROL);
      uitest::PressKey(WXK_RETURN);
    });
    // Both handlers are set up before the click, because the dialogs it opens wait for input and
    // nothing after the click could answer them. Only the locked key asks for its phrase, so
    // prompts ends with one title.
    uitest::WhenModalShown([&](wxDialog& prompt) {
      prompts.push_back(prompt.GetTitle().ToStdString());
      uitest::TypeText("dsa phrase");
      uitest::PressKey(WXK_RETURN);
    });
    test::ClickTool(bar, kAddAgentKeysId);
    // One password and two pairs make 3 rows, although four files were chosen.
    EXPECT_TRUE(uitest::PumpUntil([&] { return list.GetItemCount() == 3; }));
    uitest::Capture(&d, "login_agent_dialog_on");
    // Rows are sorted by type, "ssh-dss" before "ssh-password" before "ssh-rsa", and the comments
    // in the third column follow their rows; the password has none.
    EXPECT_EQ(Column(list, 0), (std::vector<std::string>{"ssh-dss", "ssh-password", "ssh-rsa"}));
    EXPECT_EQ(Column(list, 2), (std::vector<std::string>{"locked", "", "plain"}));
    EXPECT_EQ(list.GetItemText(0, 1).length(), 47u);
    // The keys are in the store while the dialog is open.
    EXPECT_EQ(home.Kinds().size(), 3u);

    list.SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // The tool is enabled only once the selection event has been handled, so the state is polled.
    EXPECT_TRUE(uitest::PumpUntil([&] { return bar.GetToolEnabled(kRemoveSelectedEntriesId); }));
    test::ClickTool(bar, kLoginAgentSwitchId);
    EXPECT_FALSE(bar.GetToolToggled(kLoginAgentSwitchId));
    uitest::Capture(&d, "login_agent_dialog");
    uitest::ClickAt(uitest::CentreOf(d.FindWindow(1)));
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(prompts, std::vector<std::string>{"Private Key"});
  // The password, added first, is last in the store, so new keys go in ahead of it. The row
  // selected in the dialog was never removed, and all three entries stay.
  EXPECT_EQ(home.Kinds(), (std::vector<std::string>{"ssh-rsa", "ssh-dss", "ssh-password"}));
  EXPECT_FALSE(home.app.LoginAgentEnabled());
  // OK changes the switch in two places: the running options, checked above, and the file, where
  // off is written as "0".
  EXPECT_EQ(home.LoginAgentAttribute(), "0");
}

TEST(LoginAgentDialog, CancelTakesAddedKeysOutAndKeepsRemovedEntries) {
  AgentHome home;
  // Only Remove All asks anything here, so one Yes is enough.
  uitest::ScriptedMessageBoxes boxes({IDYES});
  CLoginAgentDlg dialog(nullptr, home.app);
  // Stands in for the file dialog and ignores its arguments. It returns just the key without a
  // pass phrase, so no prompt opens that the test would have to answer.
  dialog.chooseKeyFiles = [&](wxWindow*, const std::u16string&) {
    return std::vector<std::u16string>{home.Key("plain")};
  };
  int result = uitest::RunModal(dialog, [&](wxDialog& d) {
    wxListCtrl& list = *dialog.list();
    IKwStaticToolBar& bar = *dialog.toolBar();
    test::ClickTool(bar, kAddAgentKeysId);
    // The added key has to be listed before Remove All runs, so that the removal covers both kinds
    // of entry: one added in this dialog and one from before it.
    EXPECT_TRUE(uitest::PumpUntil([&] { return list.GetItemCount() == 2; }));
    test::ClickTool(bar, kRemoveAllEntriesId);
    EXPECT_TRUE(uitest::PumpUntil([&] { return list.GetItemCount() == 0; }));
    EXPECT_FALSE(bar.GetToolEnabled(kRemoveAllEntriesId));
    // The switch is turned off just before Escape, so Cancel has a change of the switch to drop as
    // well.
    test::ClickTool(bar, kLoginAgentSwitchId);
    uitest::PressKey(WXK_ESCAPE);
    (void)d;
  });
  EXPECT_EQ(result, 2);
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, u"Remove *ALL* item(s)?");
  EXPECT_EQ(boxes.calls()[0].caption, u"Login Agent");
  EXPECT_EQ(boxes.calls()[0].style, MB_YESNO | MB_ICONEXCLAMATION);
  // After Cancel the store is as it was before the dialog: the added ssh-rsa key is out, and the
  // password, gone from the list, is still held.
  EXPECT_EQ(home.Kinds(), std::vector<std::string>{"ssh-password"});
  EXPECT_TRUE(home.app.LoginAgentEnabled());
  // Cancel does not write the options at all: options.inx did not exist before and still does not.
  EXPECT_EQ(home.LoginAgentAttribute(), "(no file)");
}

}  // namespace qvn
