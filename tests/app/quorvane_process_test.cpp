// The real program out of process, on the test's X server, against a real
// sshd: started with the full path of a profile, it takes that profile's
// home folder (and stores it), the mapping accepts and carries data, Stop
// sent as a key to the window closes it, and SIGTERM ends the program
// cleanly. The in-process cases save the window's pictures while idle,
// connecting and connected.

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <wx/listctrl.h>

#include "app/model/main_commands.h"
#include "peers/echo_server.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/tool_process.h"
#include "peers/tunnel_clients.h"
#include "support/free_port.h"
#include "support/run_command.h"
#include "ui/wx_text.h"
#include "ui_support/ui_test.h"
#include "window_fixture.h"

namespace qvn {
namespace {

using namespace qvn::test;
using uitest::Pump;
using uitest::PumpUntil;

// An sshd that lets the current user in with a key of the home's key folder.
struct KeyedSshd {
  explicit KeyedSshd(const TempDir& home) : sshd(SshdOptions::WithLegacyAlgorithms()) {
    const std::string key = MakeHomeKey(home, "id_rsa");
    std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << key;
    started = !key.empty() && sshd.Start(&error);
  }
  SshdPeer sshd;
  std::string error;
  bool started = false;
};

// Runs a command and gives its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool Accepts(int port) { return ConnectLocal(port) != nullptr; }

TEST(QuorvaneProcess, StartsTheProfileOfItsArgumentStopsOnAKeyAndEndsOnSigterm) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
  TempDir home;  // the profile's home folder
  TempDir user;  // the user's own home, where nothing points at `home` yet
  KeyedSshd gateway(home);
  ASSERT_TRUE(gateway.started) << gateway.error << gateway.sshd.Log();
  EchoServer echo;
  const int port = FreeTcpPort();
  WriteProfile(home, "e2e/tunnel", CurrentUserName(), gateway.sshd.port(),
               {{0, port, "127.0.0.1:" + std::to_string(echo.port())}}, "publickey");
  // The gateway's host key becomes known, as a first session would leave it.
  {
    ToolProcess seed;
    ASSERT_TRUE(seed.Start({QvnSessionPath(), "--home", home.path(), "--yes", "e2e/tunnel"}));
    ASSERT_TRUE(seed.WaitForLine("Ready!")) << seed.Stdout() << seed.Stderr();
    seed.Signal(SIGTERM);
    ASSERT_EQ(seed.WaitForExit(20000), 0);
  }

  const std::string profile = home.path() + "/Quorvane/session.profiles/e2e/tunnel.qvn";
  ToolProcess program;
  ASSERT_TRUE(program.Start({"/usr/bin/env", "HOME=" + user.path(), "XDG_CONFIG_HOME=" + user.path() + "/.config",
                             "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "GDK_BACKEND=x11",
                             // Under the leak checker: the toolkit's own libraries are not ours.
                             "LSAN_OPTIONS=suppressions=" + std::string(QVN_SOURCE_DIR) +
                                 "/tests/ui_support/lsan_toolkit.supp",
                             std::string(QVN_BINARY_DIR) + "/app/quorvane", profile}));
  ASSERT_TRUE(PumpUntil([&] { return Accepts(port); }, 20000)) << program.Stderr() << gateway.sshd.Log();
  auto client = ConnectLocal(port);
  std::string why;
  EXPECT_TRUE(EchoTransfer(*client, 100 * 1000, 3, &why)) << why;
  client.reset();
  EXPECT_TRUE(gateway.sshd.WaitForLog("Accepted publickey for " + CurrentUserName()));
  const std::string registry = ReadWholeFile(user.path() + "/.config/Varnel/Quorvane/registry");
  EXPECT_NE(registry.find("HomeFolderPath=sz:" + home.path()), std::string::npos) << registry;

  // Shift+F7 to the window: the session stops and the listener closes.
  const std::string window = Output("xdotool search --name '^QVN \\| Quorvane$' | head -n1");
  ASSERT_FALSE(window.empty());
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
  int x = 0, y = 0, w = 0, h = 0;
  for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
    size_t at = geometry.find(key);
    ASSERT_NE(at, std::string::npos) << geometry;
    int v = std::atoi(geometry.c_str() + at + std::strlen(key));
    (key[0] == 'X' ? x : key[0] == 'Y' ? y : key[0] == 'W' ? w : h) = v;
  }
  if (w > 0 && h > 0) uitest::CaptureScreen(wxRect(x, y, w, h), "quorvane_process_connected");
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window + " key --clearmodifiers shift+F7").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return !Accepts(port); }, 10000));
  EXPECT_TRUE(gateway.sshd.WaitForLog("Disconnected from user " + CurrentUserName()));

  program.Signal(SIGTERM);
  EXPECT_EQ(program.WaitForExit(20000), 0) << program.Stderr();
  // It wrote its layout and recent list on the way out, into the home it took.
  EXPECT_NE(ReadWholeFile(home.path() + "/Quorvane/recent.profiles.inx").find("Path=\"e2e/tunnel\""),
            std::string::npos);
  EXPECT_FALSE(ReadWholeFile(home.path() + "/Quorvane/layout.inx").empty());
}

TEST(MainWindowPictures, IdleConnectingAndConnectedToSshd) {
  WindowFixture f;
  KeyedSshd gateway(f.home);
  ASSERT_TRUE(gateway.started) << gateway.error;
  EchoServer echo;
  const int p1 = FreeTcpPort(), p2 = FreeTcpPort();
  WriteProfile(f.home, "Office/Gateway1", CurrentUserName(), gateway.sshd.port(),
               {{0, p1, "127.0.0.1:" + std::to_string(echo.port())}, {1, p2, ""}}, "publickey");
  f.WriteQuietProfile({{0, FreeTcpPort(), "127.0.0.1:9"}});
  f.Open();
  // Connecting: a gateway that never answers.
  ASSERT_TRUE(f.StartQuiet());
  f.frame().logPanel().window()->Raise();
  Pump(150);
  uitest::CaptureScreen(f.frame().GetScreenRect(), "main_window_connecting");
  f.controller().OnStop();
  ASSERT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000));

  // Connected to sshd: the engine's host-key box (the in-house box) answered Yes.
  uitest::WhenModalShown([](wxDialog& box) { uitest::ClickButton(box, 6); });
  f.controller().OnRecentTextChanged(u"Office/Gateway1");
  f.controller().OnStart();
  ASSERT_TRUE(PumpUntil([&] { return f.controller().state() == kStateConnected || !f.controller().HasSession(); },
                        20000))
      << f.LogText();
  ASSERT_EQ(f.controller().state(), kStateConnected) << f.LogText();
  auto open = ConnectLocal(p1);
  ASSERT_TRUE(SendBytes(*open, "x"));
  EXPECT_EQ(ReadBytes(*open, 1), "x");
  f.frame().RunCommand(kCmdTrayRestore);
  ASSERT_TRUE(PumpUntil([&] { return f.controller().activeSessions() == 1; }, 10000));
  ASSERT_TRUE(PumpUntil([&] { return ToWxString(f.frame().portListCaption().c_str()).Contains("Sessions: 1"); }, 5000));
  EXPECT_EQ(f.frame().portList()->GetItemCount(), 2);
  const int socksRow = p2 < p1 ? 0 : 1;  // sorted by local port
  EXPECT_EQ(f.frame().portList()->GetItemText(socksRow, 1), "Proxy Server Mode (SOCKS 4/5)");
  EXPECT_EQ(f.frame().portList()->GetItemText(1 - socksRow, 1),
            "127.0.0.1 (Port:" + std::to_string(echo.port()) + ")");
  // The log the first session opened is still open (a log open before the
  // start is not closed by the connection): the command toggles it.
  if (!f.frame().logPanel().window()) f.frame().RunCommand(kCmdConnectionLog);
  ASSERT_TRUE(PumpUntil([&] {
    wxFrame* log = f.frame().logPanel().window();
    return log && log->IsShown();
  }));
  Pump(150);
  uitest::CaptureScreen(f.frame().GetScreenRect(), "main_window_connected_log");
  f.frame().RunCommand(kCmdConnectionLog);
  ASSERT_TRUE(PumpUntil([&] { return !f.frame().logPanel().window(); }));
  Pump(150);
  uitest::Capture(&f.frame(), "main_window_connected");
  f.controller().OnStop();
  ASSERT_TRUE(PumpUntil([&] { return !f.controller().HasSession(); }, 20000));
}

}  // namespace
}  // namespace qvn
