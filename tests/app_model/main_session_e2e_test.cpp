// The main window's session control with the real engine against a real
// sshd, without a display: Start, the host-key box, the log up to
// "Ready!", data through a static and a SOCKS mapping, the counter in the
// caption, Stop with every listener closed, and a second Start that asks
// nothing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/model/main_commands.h"
#include "controller_harness.h"
#include "peers/echo_server.h"
#include "peers/sshd_peer.h"
#include "peers/tunnel_clients.h"
#include "support/free_port.h"

using namespace qvn;
using namespace qvn::test;

namespace {

using Lines = std::vector<std::string>;

// The lines from the first one equal to `from`.
Lines From(const Lines& lines, const std::string& from) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == from) return Lines(lines.begin() + long(i), lines.end());
  }
  return {};
}

}  // namespace

TEST(MainSessionEndToEnd, StartCarryStopAndStartAgain) {
  ControllerHarness h;
  SshdOptions options = SshdOptions::WithLegacyAlgorithms();
  SshdPeer sshd(options);
  const std::string key = MakeHomeKey(h.home, "id_rsa");
  ASSERT_FALSE(key.empty());
  std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << key;
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EchoServer echo;
  const int p1 = FreeTcpPort(), p2 = FreeTcpPort();
  WriteProfile(h.home, "e2e/tunnel", CurrentUserName(), sshd.port(),
               {{0, p1, "127.0.0.1:" + std::to_string(echo.port())}, {1, p2, ""}}, "publickey");
  h.controller->Initialize();

  h.Start("e2e/tunnel");
  ASSERT_TRUE(h.PumpUntil([&] { return h.controller->state() == kStateConnected || !h.controller->HasSession(); }))
      << h.Utf8(h.controller->log().Text());
  ASSERT_EQ(h.controller->state(), kStateConnected) << h.Utf8(h.controller->log().Text()) << sshd.Log();
  ASSERT_EQ(h.view.boxTexts.size(), 1u);  // the new host key
  const Lines log = h.LogLines();
  const std::string port = std::to_string(sshd.port());
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(Lines(log.begin(), log.begin() + 4),
            (Lines{"Reading session configuration file: e2e/tunnel", "Trying 127.0.0.1 (PORT: " + port + ")...",
                   "Connected to 127.0.0.1.", "Requesting SSH2 session..."}));
  EXPECT_EQ(From(log, "SSH2 session started."),
            (Lines{"SSH2 session started.", "Applying port mappings...", "", "Ready!"}));
  EXPECT_EQ(h.view.rows.size(), 2u);
  EXPECT_EQ(h.view.hides, 1);
  EXPECT_EQ(h.view.balloons.size(), 1u);
  EXPECT_FALSE(h.view.logVisible);
  EXPECT_EQ(h.Utf8(h.view.groups[kAccessPointGroupId].items[3].caption), CurrentUserName() + "@127.0.0.1 (Port:" + port + ")");
  const std::string details = h.Utf8(h.view.groups[kConnectionDetailsGroupId].items[0].caption);
  EXPECT_EQ(details.rfind("SSH2 (SSH-2.0-OpenSSH", 0), 0u) << details;

  // Data through both mappings; the counter follows the open connections.
  auto plain = ConnectLocal(p1);
  ASSERT_TRUE(plain);
  std::string why;
  EXPECT_TRUE(EchoTransfer(*plain, 100 * 1000, 1, &why)) << why;
  auto socks = ConnectLocal(p2);
  ASSERT_TRUE(socks);
  ASSERT_EQ(Socks5Connect(*socks, echo.port()), 0);
  ASSERT_TRUE(SendBytes(*socks, "ping"));
  EXPECT_EQ(ReadBytes(*socks, 4), "ping");
  auto open = ConnectLocal(p1);
  ASSERT_TRUE(SendBytes(*open, "x"));
  EXPECT_EQ(ReadBytes(*open, 1), "x");
  ASSERT_TRUE(h.PumpUntil([&] { return h.controller->activeSessions() == 2; })) << h.controller->activeSessions();
  h.clock.now += 5000;
  h.controller->OnRefreshTimer();
  EXPECT_EQ(h.Utf8(h.view.caption), "Port Mappings (Active Sessions: 2)");
  EXPECT_NE(h.Utf8(h.view.trayTip).find("(Active Sessions: 2)"), std::string::npos);
  h.controller->OnSessionInfo();
  ASSERT_EQ(h.view.platformBoxes.size(), 1u);
  EXPECT_NE(h.Utf8(h.view.platformBoxes[0]).find("> Cipher :"), std::string::npos);
  EXPECT_EQ(h.Utf8(h.view.boxCaptions.back()), "127.0.0.1 | QVN (Quorvane)");

  // Stop: the session ends, every listener closes.
  h.controller->OnStop();
  ASSERT_TRUE(h.PumpUntil([&] { return h.controller->state() == kStateIdle; }));
  EXPECT_FALSE(h.controller->HasSession());
  EXPECT_EQ(h.LogLines().back(), "Session closed.");
  EXPECT_TRUE(h.view.rows.empty());
  EXPECT_FALSE(ConnectLocal(p1));
  EXPECT_FALSE(ConnectLocal(p2));
  EXPECT_TRUE(ReadsEnd(*open));

  // Again: the host is known now, nothing is asked.
  h.Start("e2e/tunnel");
  ASSERT_TRUE(h.PumpUntil([&] { return h.controller->state() == kStateConnected || !h.controller->HasSession(); }));
  EXPECT_EQ(h.controller->state(), kStateConnected) << h.Utf8(h.controller->log().Text());
  EXPECT_EQ(h.view.boxTexts.size(), 1u);
  EXPECT_TRUE(h.view.inputRequests.empty());
  h.controller->OnStop();
  ASSERT_TRUE(h.PumpUntil([&] { return h.controller->state() == kStateIdle; }));
}
