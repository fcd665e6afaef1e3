// The main window's controller on a fake view: Start and its failures, the
// engine's events and what they show, requests, commands, the recent list
// and the layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/model/main_commands.h"
#include "controller_harness.h"
#include "foundation/home_folder_setting.h"
#include "platform/file_system.h"
#include "platform/message_box_flags.h"
#include "platform/registry_store.h"
#include "platform/win_error.h"
#include "ssh/session/session_callback.h"
#include "support/free_port.h"

using namespace qvn;
using namespace qvn::test;

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

}  // namespace

TEST(MainStart, FailuresLogWhyAndLeaveNoSession) {
  struct Case {
    const char* name;
    std::string text;  // "" = the empty box
    const char* profile;  // written as text.qvn when set
    std::vector<FakeMainView::InputAnswer> answers;
    Lines log;
    size_t boxes;  // platform boxes shown
  };
  ControllerHarness probe;  // for its quiet gateway's port only
  const std::string noUser = "<QuorvaneProfile><Local><PortMap/></Local><Remote Address=\"127.0.0.1:" +
                             std::to_string(probe.quiet.port()) + "\"><SSH/></Remote></QuorvaneProfile>";
  std::vector<Case> cases = {
      {"empty box", "", nullptr, {}, {}, 0},
      {"missing profile", "Office/Missing", nullptr, {}, {"File not found. ", "(Office/Missing)"}, 0},
      {"corrupt profile", "bad", "<QuorvaneProfile><Local/></QuorvaneProfile>", {},
       {"Reading session configuration file: bad", "Invalid or corrupted session configuration file.",
        "Connection to remote access gateway failed."}, 0},
      {"user prompt cancelled", "nouser", noUser.c_str(), {{2, u"x"}},
       {"Reading session configuration file: nouser", "Connection to remote access gateway failed."}, 0},
      {"user prompt left empty", "nouser", noUser.c_str(), {{1, u""}},
       {"Reading session configuration file: nouser", "Connection to remote access gateway failed."}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerHarness h;
    if (c.profile) h.WriteProfileFile(c.text, c.profile);
    for (const auto& a : c.answers) h.view.inputAnswers.push_back(a);
    h.Start(c.text);
    EXPECT_EQ(h.LogLines(), c.log);
    EXPECT_FALSE(h.controller->HasSession());
    EXPECT_EQ(h.controller->state(), kStateIdle);
    EXPECT_EQ(h.view.platformBoxes.size(), c.boxes);
    EXPECT_EQ(h.view.logVisible, !c.text.empty());
    if (!c.answers.empty()) {
      ASSERT_EQ(h.view.inputRequests.size(), 1u);
      EXPECT_EQ(h.Utf8(h.view.inputRequests[0].prompt),
                "Please enter your login user ID\r\nfor 'nouser (127.0.0.1)'.");
      EXPECT_EQ(h.Utf8(h.view.inputRequests[0].caption), "SSH | QVN (Quorvane)");
      EXPECT_FALSE(h.view.inputRequests[0].masked);
    }
    if (c.boxes) {
      EXPECT_EQ(h.Utf8(h.view.platformBoxes[0]), "Login user ID required.");
    }
  }
  // A folder named in the box is no profile.
  ControllerHarness h;
  fs::create_directories(h.home.file("Quorvane/session.profiles/Office"));
  h.Start("Office");
  EXPECT_EQ(h.LogLines(), (Lines{"File not found. ", "(Office)"}));
}

TEST(MainStart, AStartedSessionConnectsAndAsksForNothingWhileItRuns) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  h.view.inputAnswers.push_back({1, u"typed"});
  ASSERT_TRUE(h.StartQuiet("q"));
  EXPECT_EQ(h.controller->state(), kStateConnecting);
  EXPECT_TRUE(h.view.inputRequests.empty());  // the profile names its user
  EXPECT_EQ(h.Utf8(h.controller->gatewayText()), "me@127.0.0.1 (Port:" + std::to_string(h.quiet.port()) + ")");
  EXPECT_EQ(h.Utf8(h.controller->recent().entries.at(0)), "q");
  EXPECT_TRUE(h.controller->recent().dirty);
  EXPECT_FALSE(h.view.commands.start);
  EXPECT_TRUE(h.view.commands.stop);
  EXPECT_FALSE(h.view.commands.addressBook);
  EXPECT_EQ(h.Utf8(h.view.trayTip), "QVN (Quorvane)\n(Connecting...)");
  EXPECT_EQ(h.LogLines(), (Lines{"Reading session configuration file: q",
                                 "Trying 127.0.0.1 (PORT: " + std::to_string(h.quiet.port()) + ")...",
                                 "Connected to 127.0.0.1."}));
  // Start again while it runs: nothing, not even the log is cleared.
  const std::u16string log = h.controller->log().Text();
  h.controller->OnStart();
  EXPECT_EQ(h.controller->log().Text(), log);
  // Stop changes no state; the end of the session thread does.
  h.controller->OnStop();
  EXPECT_EQ(h.controller->state(), kStateConnecting);
  ASSERT_TRUE(h.PumpUntil([&] { return !h.controller->HasSession(); }));
  EXPECT_EQ(h.controller->state(), kStateIdle);
  EXPECT_EQ(h.LogLines().back(), "Session closed.");
  EXPECT_EQ(h.Utf8(h.view.trayTip), "QVN (Quorvane)\n(Not Connected)");
}

TEST(MainEvents, ConnectionCounterAndCoalescedRefresh) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  h.Inject(kEventSessionStarted, 2);
  ASSERT_EQ(h.controller->state(), kStateConnected);
  // A close before any open keeps the counter at 0.
  h.Inject(kEventConnectionCount, kCountLocalEnded);
  EXPECT_EQ(h.controller->activeSessions(), 0);
  // A burst of 50 events within 100 ms: one timer, one refresh.
  const uint32_t first = h.clock.now;
  for (int i = 0; i < 50; ++i) {
    h.clock.now = first + uint32_t(i * 2);
    h.Inject(kEventConnectionCount, i < 26 ? kCountLocalStarted : kCountLocalEnded);
  }
  EXPECT_EQ(h.controller->activeSessions(), 2);
  EXPECT_EQ(h.view.timerStarts, 1);
  EXPECT_EQ(h.Utf8(h.view.caption), "Port Mappings (Active Sessions: 0)");
  h.clock.now = first + 900;  // the timer's first tick: too soon after the last event
  h.controller->OnRefreshTimer();
  EXPECT_TRUE(h.view.timerRunning);
  EXPECT_EQ(h.Utf8(h.view.caption), "Port Mappings (Active Sessions: 0)");
  h.clock.now = first + 1800;
  h.controller->OnRefreshTimer();
  EXPECT_FALSE(h.view.timerRunning);
  EXPECT_EQ(h.Utf8(h.view.caption), "Port Mappings (Active Sessions: 2)");
  EXPECT_EQ(h.Utf8(h.view.trayTip), "QVN (Quorvane)\nLocal Access Point\nIP Address: 127.0.0.1\n(Active Sessions: 2)");
  // Remote-forward counters refresh without counting.
  h.Inject(kEventConnectionCount, kCountRemoteStarted);
  EXPECT_EQ(h.controller->activeSessions(), 2);
  EXPECT_EQ(h.view.timerStarts, 2);
}

TEST(MainEvents, GatewayReadyByHowManyMappingsListen) {
  struct Case {
    const char* name;
    std::vector<int32_t> errors;  // per mapping, in profile order
    bool log;                     // the log panel was open before Start
    Lines tail;                   // the log from "Applying port mappings..."
    int32_t state;
    int hides;
    bool logVisible;
  };
  const std::vector<Case> cases = {
      {"all listen", {0, 0}, false, {"Applying port mappings...", "", "Ready!"}, kStateConnected, 1, false},
      {"all listen, log left open", {0, 0}, true, {"Applying port mappings...", "", "Ready!"}, kStateConnected, 1, true},
      {"one of two fails", {0, 10048}, false, {"Applying port mappings...", "", "Ready!"}, kStateConnected, 0, false},
      {"none listens", {10048, 10013}, false,
       {"Applying port mappings...", "", "[ERROR] Local Port Number: P0", "E0", "[ERROR] Local Port Number: P1", "E1",
        "", "No active port mappings found!", "Session closed."},
       kStateStopping, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerHarness h;
    const int p0 = FreeTcpPort(), p1 = FreeTcpPort();
    h.WriteQuietProfile("q", {{0, p0, "127.0.0.1:9"}, {1, p1, ""}});
    if (c.log) h.controller->OnConnectionLog();
    ASSERT_TRUE(h.StartQuiet("q"));
    EXPECT_TRUE(h.view.logVisible);
    int i = 0;
    for (IKwPortMapping* m = h.controller->session()->localMappings.first; m; m = m->next) m->lastError = c.errors[i++];
    const size_t before = h.LogLines().size();
    int32_t stateAtEnd = -1;  // when the handler shows the log last
    h.view.onShowLog = [&] { stateAtEnd = h.controller->state(); };
    h.Inject(kEventSessionStarted, 2);
    if (c.state == kStateStopping) {
      // The stopped session ends by itself.
      EXPECT_EQ(stateAtEnd, kStateStopping);
      ASSERT_TRUE(h.PumpUntil([&] { return !h.controller->HasSession(); }));
    }
    const Lines all = h.LogLines();
    Lines tail(all.begin() + long(before), all.end());
    ASSERT_EQ(tail.size() >= 1, true);
    EXPECT_EQ(tail.front(), "SSH2 session started.");
    tail.erase(tail.begin());
    Lines expected = c.tail;
    for (std::string& line : expected) {
      if (line == "P0") line = std::to_string(p0);
      if (line.rfind("[ERROR] Local Port Number: P", 0) == 0)
        line = "[ERROR] Local Port Number: " + std::to_string(line.back() == '0' ? p0 : p1);
    }
    ASSERT_EQ(tail.size(), expected.size()) << ::testing::PrintToString(tail);
    for (size_t k = 0; k < tail.size(); ++k) {
      if (expected[k] == "E0" || expected[k] == "E1") {
        EXPECT_NE(tail[k].find(expected[k] == "E0" ? "(0x00002740)" : "(0x0000271d)"), std::string::npos) << tail[k];
      } else {
        EXPECT_EQ(tail[k], expected[k]);
      }
    }
    EXPECT_EQ(h.controller->state(), c.state == kStateStopping ? kStateIdle : c.state);
    EXPECT_EQ(h.view.hides, c.hides);
    EXPECT_EQ(h.view.balloons.size(), size_t(c.hides));
    if (c.hides) {
      EXPECT_EQ(h.Utf8(h.view.balloons[0].first), "QVN (Quorvane)");
      EXPECT_EQ(h.Utf8(h.view.balloons[0].second), "QVN (Quorvane)\nLocal Access Point\nIP Address: 127.0.0.1");
    }
    EXPECT_EQ(h.view.logVisible, c.logVisible);
    if (c.state == kStateStopping) {
      EXPECT_TRUE(h.view.rows.empty());
    } else {
      ASSERT_EQ(h.view.rows.size(), 2u);
      EXPECT_EQ(h.view.groups[kAccessPointGroupId].items.size(), 4u);
      // The session ends: back to idle, the list emptied.
      h.Inject(kEventThreadEnded, kThreadEndedData);
      EXPECT_FALSE(h.controller->HasSession());
      EXPECT_EQ(h.controller->state(), kStateIdle);
      EXPECT_TRUE(h.view.rows.empty());
      EXPECT_EQ(h.Utf8(h.view.caption), "Port Mappings (Active Sessions: 0)");
      EXPECT_EQ(h.view.groups[kAccessPointGroupId].items.size(), 1u);
    }
  }
}

TEST(MainEvents, AnyAddressShowsAndCopiesTheAddressTheListenersBound) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{1, FreeTcpPort(), ""}}, "me", "0.0.0.0");
  h.controller->SetLocalAddressSource([] { return std::vector<std::u16string>{u"127.0.0.1", u"192.168.1.5"}; });
  ASSERT_TRUE(h.StartQuiet("q"));
  EXPECT_EQ(h.controller->bindAddress(), 0u);
  h.Inject(kEventSessionStarted, 2);
  EXPECT_EQ(h.Utf8(h.view.groups[kAccessPointGroupId].items[1].caption), "127.0.0.1");
  EXPECT_EQ(h.Utf8(h.view.trayTip), "QVN (Quorvane)\nLocal Access Point\nIP Address: 127.0.0.1");
  h.controller->OnCopyLocalAccessIp();
  EXPECT_EQ(h.Utf8(h.view.clipboard), "127.0.0.1");
  // Without an engine there is no session information to show.
  h.controller->OnSessionInfo();
  EXPECT_TRUE(h.view.platformBoxes.empty());
}

TEST(MainLog, LinesWrittenWhileThePanelIsClosedAreThereWhenItOpens) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  h.Inject(kEventSessionStarted, 2);  // "Ready!" closes the panel, the window hides
  ASSERT_FALSE(h.view.logVisible);
  const std::string error = "the gateway went away";
  h.Inject(kEventError, reinterpret_cast<intptr_t>(error.c_str()));
  h.Inject(kEventThreadEnded, kThreadEndedData);
  h.controller->OnConnectionLog();
  ASSERT_TRUE(h.view.logVisible);
  EXPECT_FALSE(h.controller->autoHideLog());
  const std::string shown = h.Utf8(h.view.logShown.Text());
  EXPECT_NE(shown.find("Ready!\r\n[ ERROR   ] the gateway went away\r\nSession closed.\r\n"), std::string::npos) << shown;
  EXPECT_EQ(h.view.logShown.Text(), h.controller->log().Text());
  // While the panel is open every line reaches it as it comes.
  h.controller->OnConnectionLog();
  EXPECT_TRUE(h.controller->autoHideLog());
  h.controller->OnConnectionLog();
  h.Start("missing");
  EXPECT_EQ(h.Utf8(h.view.logShown.Text()), "File not found. \r\n(missing)\r\n");
}

TEST(MainRequests, PromptsBoxesAndTheLoginAgent) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  struct PromptCase {
    int32_t masked;
    FakeMainView::InputAnswer answer;
    int32_t cancelled;
    std::string typed;
  } prompts[] = {{1, {1, u"s3cr\u00e9t"}, 0, "s3cr\xc3\xa9t"}, {0, {1, u""}, 0, ""}, {1, {2, u"x"}, 1, "dflt"}};
  for (const PromptCase& c : prompts) {
    IKwPromptRequest request;
    request.text = "Password:";
    request.caption = "User Auth. | SSH2";
    request.answer.AssignCString("dflt");
    request.masked = c.masked;
    h.view.inputAnswers.push_back(c.answer);
    const int raises = h.view.raises;
    h.Inject(kEventPrompt, reinterpret_cast<intptr_t>(&request));
    EXPECT_EQ(request.cancelled, c.cancelled);
    EXPECT_EQ(std::string(request.answer.GetString()), c.typed);
    EXPECT_EQ(h.view.inputRequests.back().masked, c.masked != 0);
    EXPECT_EQ(h.Utf8(h.view.inputRequests.back().initial), "dflt");
    EXPECT_EQ(h.Utf8(h.view.inputRequests.back().caption), "User Auth. | SSH2");
    EXPECT_EQ(h.view.raises, raises + 1);
  }
  for (int32_t answer : {IDYES, IDNO, IDCANCEL}) {
    IKwMessageBoxRequest box;
    box.text = "The host key is new.";
    box.caption = "Host Key | SSH2";
    box.style = MB_YESNO | MB_ICONEXCLAMATION;
    h.view.boxAnswer = [answer](const std::u16string&, uint32_t) { return answer; };
    h.Inject(kEventMessageBox, reinterpret_cast<intptr_t>(&box));
    EXPECT_EQ(box.result, answer);
  }
  EXPECT_EQ(h.Utf8(h.view.boxTexts.back()), "The host key is new.");

  // Login Agent: served while the option is on; ignored while it is off.
  const uint8_t id[16] = {1, 2, 3};
  const uint8_t secret[] = {'p', 'w'};
  auto request = [&] {
    IKwAgentRequest r;
    r.kind = "ssh-password";
    r.id = id;
    r.idLength = 16;
    r.secret = secret;
    r.secretLength = 2;
    return r;
  };
  h.app.SetLoginAgentEnabled(false);
  IKwAgentRequest add = request();
  h.Inject(kEventAgentAdd, reinterpret_cast<intptr_t>(&add));
  EXPECT_TRUE(h.app.agent.IsEmpty());
  h.app.SetLoginAgentEnabled(true);
  h.Inject(kEventAgentAdd, reinterpret_cast<intptr_t>(&add));
  EXPECT_FALSE(h.app.agent.IsEmpty());
  IKwAgentRequest lookup = request();
  lookup.secret = nullptr;
  lookup.secretLength = 0;
  h.Inject(kEventAgentLookup, reinterpret_cast<intptr_t>(&lookup));
  ASSERT_EQ(lookup.secretLength, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.secret), 2), "pw");
  h.app.SetLoginAgentEnabled(false);
  IKwAgentRequest remove = request();
  h.Inject(kEventAgentRemove, reinterpret_cast<intptr_t>(&remove));
  EXPECT_FALSE(h.app.agent.IsEmpty());
  h.app.SetLoginAgentEnabled(true);
  h.Inject(kEventAgentRemove, reinterpret_cast<intptr_t>(&remove));
  EXPECT_TRUE(h.app.agent.IsEmpty());
}

TEST(MainRequests, AKeyAddedWhileTheLoginAgentDialogIsOpenLandsInTheOneStore) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  const uint8_t id[16] = {9};
  const uint8_t secret[] = {'k'};
  IKwAgentRequest add;
  add.kind = "ssh-password";
  add.id = id;
  add.idLength = 16;
  add.secret = secret;
  add.secretLength = 1;
  IKwAgentKeyList* seen = nullptr;
  // The dialog's event loop serves the session's request.
  h.view.duringDialog = [&] {
    seen = &h.app.agent.Keys();
    h.Inject(kEventAgentAdd, reinterpret_cast<intptr_t>(&add));
  };
  h.controller->OnLoginAgent();
  EXPECT_EQ(seen, &h.app.agent.Keys());
  ASSERT_NE(h.app.agent.Keys().Find("ssh-password", id, 16), nullptr);
}

TEST(MainRequests, ASessionDeletedDuringItsPromptGetsTheCancelAnswerAndNothingIsWrittenLater) {
  ControllerHarness h;
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  auto request = std::make_unique<IKwPromptRequest>();
  request->text = "Password:";
  request->caption = "User Auth. | SSH2";
  IKwConnectionParams* params = &h.controller->session()->settings.connectionParams;
  std::atomic<bool> released{false};
  std::thread engine([&] {
    params->Notify(kEventPrompt, reinterpret_cast<intptr_t>(request.get()));
    released.store(true);
  });
  // The user picks Exit from the tray while the prompt is open: the window
  // ends the prompt and goes; the session is deleted with the controller.
  h.view.inputAnswers.push_back({1, u"typed too late"});
  h.view.duringDialog = [&] {
    h.view.duringDialog = nullptr;
    h.controller->OnExit();
    EXPECT_TRUE(h.view.closeRequested);
    h.bridge->CancelSession(1);  // what deleting the session does first
    for (int i = 0; i < 500 && !released.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(released.load()) << "the engine thread waits for a cancelled prompt";
  };
  ASSERT_TRUE(h.PumpUntil([&] { return h.view.inputRequests.size() == 1; }));
  engine.join();
  EXPECT_EQ(request->cancelled, 1);
  EXPECT_TRUE(request->answer.IsEmpty());
  const auto start = std::chrono::steady_clock::now();
  h.controller.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(MainCommands, DialogsOnlyWhenIdleAndTheirResults) {
  ControllerHarness h;
  h.controller->Initialize();
  ASSERT_EQ(h.view.posted.front(), kCmdStartup);
  // An empty box: the box and Start are grayed; the address book is not.
  EXPECT_FALSE(h.view.commands.profileBox);
  EXPECT_FALSE(h.view.commands.start);
  EXPECT_TRUE(h.view.commands.addressBook);

  h.view.addressBookResult = kAddressBookSelect;
  h.view.addressBookChoice = u"Office/Gateway1";
  h.controller->OnAddressBook();
  EXPECT_EQ(h.Utf8(h.controller->recent().editText), "Office/Gateway1");
  EXPECT_TRUE(h.view.commands.start);
  EXPECT_EQ(h.view.posted.size(), 1u);
  h.view.addressBookResult = kAddressBookStart;
  h.view.addressBookChoice = u"Office/Gateway2";
  h.controller->OnAddressBook();
  EXPECT_EQ(h.Utf8(h.view.addressBookGot), "Office/Gateway1");
  EXPECT_EQ(h.view.posted.back(), kCmdStart);
  h.view.addressBookResult = 2;
  h.controller->OnAddressBook();
  EXPECT_EQ(h.Utf8(h.controller->recent().editText), "Office/Gateway2");

  h.controller->OnKnownHosts();
  EXPECT_EQ(h.Utf8(h.view.knownHostsFolder), h.home.path() + "/Quorvane/ssh/");
  // The home page is a setting of the user's store, the product's page by
  // default (also when the setting is empty).
  RegistryStore store = RegistryStore::ForUser(h.app.settings.userFolders);
  for (const char16_t* stored : {static_cast<const char16_t*>(nullptr), u"", u"https://intranet.example/qvn"}) {
    if (stored) {
      ASSERT_EQ(store.WriteString(kAppRegistryKey, u"ProductHomepage", stored), ERROR_SUCCESS);
    }
    h.controller->OnVisitHomepage();
  }
  ASSERT_EQ(h.view.urls.size(), 3u);
  EXPECT_EQ(h.Utf8(h.view.urls[0]), "https://www.varnel.com/quorvane/");
  EXPECT_EQ(h.Utf8(h.view.urls[1]), "https://www.varnel.com/quorvane/");
  EXPECT_EQ(h.Utf8(h.view.urls[2]), "https://intranet.example/qvn");

  // While a session exists: no address book, no Options.
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  ASSERT_TRUE(h.controller->HasSession());
  const size_t opened = h.view.opened.size();
  h.controller->OnAddressBook();
  h.controller->OnOptions();
  EXPECT_EQ(h.view.opened.size(), opened);
  h.controller->OnLoginAgent();  // the Login Agent is always offered
  EXPECT_EQ(h.view.opened.size(), opened + 1);
  h.controller.reset();

  // Dialogs that are not built: their commands do nothing.
  ControllerHarness bare;
  bare.view.dialogs.clear();
  bare.controller->Initialize();
  EXPECT_FALSE(bare.view.commands.addressBook);
  for (int32_t command : {kCmdAddressBook, kCmdLoginAgent, kCmdKnownHosts, kCmdOptions, kCmdAbout})
    EXPECT_TRUE(bare.controller->OnCommand(command));
  EXPECT_TRUE(bare.view.opened.empty());
  EXPECT_FALSE(bare.controller->OnCommand(4242));
}

TEST(MainCommands, OptionsSavedUnderANewHomeAndARefusedOne) {
  ControllerHarness h;
  const std::string other = h.home.file("other");
  fs::create_directories(other + "/Quorvane");
  std::FILE* f = std::fopen((other + "/Quorvane/recent.profiles.inx").c_str(), "wb");
  std::fputs("<RecentProfiles><Item Path=\"there\"/></RecentProfiles>", f);
  std::fclose(f);
  h.controller->Initialize();
  h.controller->OnRecentTextChanged(u"");
  h.view.addressBookResult = kAddressBookSelect;
  h.view.addressBookChoice = u"here";
  h.controller->OnAddressBook();  // the list is dirty now
  h.view.optionsResult = kOptionsSaved;
  h.view.optionsHome = WidePath(other);
  h.controller->OnOptions();
  // The list was written under the old home before the dialog, and the new
  // home's list is shown now.
  EXPECT_NE(ReadWholeFile(h.home.file("Quorvane/recent.profiles.inx")).find("Path=\"here\""), std::string::npos);
  EXPECT_EQ(NativePath(h.app.settings.homePath.GetString()), other);
  EXPECT_EQ(h.Utf8(h.controller->recent().editText), "there");
  EXPECT_TRUE(h.view.messages.empty());

  h.view.optionsHome = WidePath(h.home.file("vanished"));
  h.controller->OnOptions();
  ASSERT_EQ(h.view.messages.size(), 1u);
  EXPECT_EQ(h.Utf8(h.view.messages[0]), "Invalid home folder path.");
  EXPECT_EQ(NativePath(h.app.settings.homePath.GetString()), other);
}

TEST(MainCommands, ExitWritesTheRecentListOnlyWhenItChanged) {
  ControllerHarness h;
  const std::string file = h.home.file("Quorvane/recent.profiles.inx");
  h.home.write("Quorvane/recent.profiles.inx", "<RecentProfiles><Item Path=\"A\"/></RecentProfiles>");
  h.controller->Initialize();
  h.controller->OnExit();
  EXPECT_TRUE(h.view.closeRequested);
  EXPECT_EQ(ReadWholeFile(file), "<RecentProfiles><Item Path=\"A\"/></RecentProfiles>");
  h.controller->SetStartupProfile(u"qvn-startup");
  h.controller->OnStartupCommand();
  EXPECT_EQ(h.view.posted.back(), kCmdStart);
  h.controller->OnExit();
  EXPECT_NE(ReadWholeFile(file).find("Path=\"qvn-startup\""), std::string::npos);
  // The start-up profile is started once only.
  const size_t posted = h.view.posted.size();
  h.controller->OnStartupCommand();
  EXPECT_EQ(h.view.posted.size(), posted);
}

TEST(MainCommands, ProfileBoxPickAndRevert) {
  ControllerHarness h;
  h.home.write("Quorvane/recent.profiles.inx",
               "<RecentProfiles><Item Path=\"A\"/><Item Path=\"B\"/></RecentProfiles>");
  h.controller->Initialize();
  EXPECT_EQ(h.Utf8(h.view.recentShown.editText), "A");
  h.controller->OnRecentSelected(1);
  EXPECT_EQ(h.Utf8(h.view.recentShown.tooltip), "B");
  h.controller->OnRecentTextChanged(u"typed");
  h.controller->OnRecentEdited();
  EXPECT_EQ(h.Utf8(h.view.recentShown.editText), "B");
}

TEST(MainLayout, ReadAppliesWhatIsSoundAndWriteStoresTheWindow) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> placements;
    IKwRect rect;
    int32_t panel;
    std::vector<int32_t> columns;
  };
  const std::vector<Case> cases = {
      {"on screen", "<QuorvaneLayout WindowRect=\"10,20,610,520\"><TaskPanel Width=\"250\"/>"
                    "<PortMappings ColumnWidths=\"100,,250\"/></QuorvaneLayout>",
       // An empty item is skipped: positions count only the items there.
       {"move"}, {10, 20, 610, 520}, 250, {100, 250}},
      {"off screen: size only", "<QuorvaneLayout WindowRect=\"5000,20,5600,520\"/>", {"size"},
       {100, 100, 700, 600}, 220, {80, 180}},
      {"empty rectangle", "<QuorvaneLayout WindowRect=\"0,0,0,0\"><TaskPanel Width=\"0\"/></QuorvaneLayout>", {},
       {100, 100, 620, 480}, 220, {80, 180}},
      {"huge panel", "<QuorvaneLayout><TaskPanel Width=\"100000\"/></QuorvaneLayout>", {}, {100, 100, 620, 480},
       220, {80, 180}},
      {"foreign file", "<RecentProfiles WindowRect=\"10,20,610,520\"/>", {}, {100, 100, 620, 480}, 220, {80, 180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ControllerHarness h;
    h.home.write("Quorvane/layout.inx", c.file);
    h.controller->Initialize();
    EXPECT_EQ(h.view.placements, c.placements);
    EXPECT_EQ(h.view.windowRect.left, c.rect.left);
    EXPECT_EQ(h.view.windowRect.right, c.rect.right);
    EXPECT_EQ(h.view.windowRect.bottom, c.rect.bottom);
    EXPECT_EQ(h.view.panelWidth, c.panel);
    EXPECT_EQ(h.view.columns.widths, c.columns);
  }
  ControllerHarness h;
  h.view.windowRect = IKwRect{3, 4, 503, 404};
  h.view.panelWidth = 230;
  h.view.columns.widths = {90, 210};
  h.controller->OnDestroy();
  const std::string written = ReadWholeFile(h.home.file("Quorvane/layout.inx"));
  EXPECT_NE(written.find("WindowRect=\"3,4,503,404\""), std::string::npos) << written;
  EXPECT_NE(written.find("Width=\"230\""), std::string::npos) << written;
  EXPECT_NE(written.find("ColumnWidths=\"90,210\""), std::string::npos) << written;
}

TEST(MainMenusOfTheController, SessionItemsOnlyWhileConnected) {
  ControllerHarness h;
  h.controller->Initialize();
  auto enabled = [](const std::vector<MenuItem>& items, int32_t id) {
    for (const MenuItem& i : items)
      if (i.id == id) return i.enabled;
    return false;
  };
  EXPECT_FALSE(enabled(h.controller->PortListMenu(), kCmdSessionInfo));
  EXPECT_TRUE(h.controller->TaskPanelMenu(kAddressItemId).empty());
  EXPECT_TRUE(enabled(h.controller->ToolsMenu(), kCmdOptions));
  h.WriteQuietProfile("q", {{0, FreeTcpPort(), "127.0.0.1:9"}});
  ASSERT_TRUE(h.StartQuiet("q"));
  EXPECT_FALSE(enabled(h.controller->ToolsMenu(), kCmdOptions));
  EXPECT_FALSE(enabled(h.controller->PortListMenu(), kCmdCopyLocalAccessIp));
  h.Inject(kEventSessionStarted, 2);
  EXPECT_TRUE(enabled(h.controller->PortListMenu(), kCmdSessionInfo));
  EXPECT_TRUE(enabled(h.controller->PortListMenu(), kCmdCopyLocalAccessIp));
  EXPECT_EQ(h.controller->TaskPanelMenu(kAddressItemId).size(), 1u);
}
