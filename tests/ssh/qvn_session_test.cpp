// The session tool as a user runs it: a profile in a home folder, the
// connection log on standard output, prompts on standard error answered
// from standard input, signals, exit codes.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "forward_rig.h"
#include "peers/echo_server.h"
#include "peers/paramiko_forward_peer.h"
#include "peers/proxy_peers.h"
#include "peers/scripted_server.h"
#include "peers/session_profile.h"
#include "peers/sshd_peer.h"
#include "peers/tool_process.h"
#include "peers/tunnel_clients.h"
#include "support/free_port.h"
#include "support/temp_dir.h"

using namespace qvn;
using namespace qvn::test;

TEST(QvnSession, BadArgumentsExitWithTwo) {
  // In turn: no profile, two profiles, an unknown option, --home without a value, --home with an
  // empty value, and an option without a profile. Status 2 is kept for wrong usage; a session that
  // fails ends with 1.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"a", "b"}, {"--bogus", "a"}, {"--home"}, {"--home", "", "a"}, {"--yes"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    ToolProcess tool;
    std::vector<std::string> argv = {QvnSessionPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_TRUE(tool.Start(argv));
    EXPECT_EQ(tool.WaitForExit(10000), 2);
    EXPECT_NE(tool.Stderr().find("usage: qvn-session"), std::string::npos);
  }
}

TEST(QvnSession, MissingOrBrokenProfileFails) {
  TempDir home;
  // Well-formed XML without a Remote element, so it fails on its content and not on its syntax.
  home.write("Quorvane/session.profiles/broken.qvn", "<QuorvaneProfile><Local/></QuorvaneProfile>");
  {
    ToolProcess tool;
    ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "nowhere"}));
    EXPECT_EQ(tool.WaitForExit(10000), 1);
    // The lists are compared whole, trailing blank included. A profile that is not found is
    // reported without the "Reading session configuration file" line, which the broken one below
    // does get.
    EXPECT_EQ(tool.Lines(), (std::vector<std::string>{"File not found. ", "(nowhere)"}));
  }
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "broken"}));
  EXPECT_EQ(tool.WaitForExit(10000), 1);
  EXPECT_EQ(tool.Lines(), (std::vector<std::string>{"Reading session configuration file: broken",
                                                     "Invalid or corrupted session configuration file.",
                                                     "Connection to remote access gateway failed."}));
}

// The whole road: log lines in order, "Ready!", data through both
// mappings, SIGTERM stops cleanly with status 0.
TEST(QvnSession, RunsAProfileUntilASignalStopsIt) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  EchoServer echo;
  TempDir home;
  const int staticPort = FreeTcpPort();
  const int dynamicPort = FreeTcpPort();
  // The slash in the profile name stands for a subfolder of the profile folder. A mapping is its
  // type, its local port and its target: type 0 is static and has a target, type 1 is dynamic and
  // leaves it empty.
  WriteProfile(home, "team/tunnel", "qvn", gateway.port(),
               {{0, staticPort, "127.0.0.1:" + std::to_string(echo.port())}, {1, dynamicPort, ""}});
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "team/tunnel"}));
  // The password prompt, answered from standard input.
  ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]")) << tool.Stderr();
  ASSERT_TRUE(tool.WriteInput(gateway.options().password + "\n"));
  ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr();
  const std::string port = std::to_string(gateway.port());
  // Compares the complete log, so an extra, missing or swapped line fails the test. Nothing may
  // follow "Ready!" until a client or a signal arrives.
  EXPECT_EQ(tool.Lines(), (std::vector<std::string>{"Reading session configuration file: team/tunnel",
                                                     "Trying 127.0.0.1 (PORT: " + port + ")...",
                                                     "Connected to 127.0.0.1.", "Requesting SSH2 session...",
                                                     "Trying 'password' user auth. method...",
                                                     "'password' user auth. method succeeded!",
                                                     "SSH2 session started.", "Applying port mappings...", "Ready!"}));
  // --yes answers the host key question but does not hide it: the box still shows up on standard
  // error.
  EXPECT_NE(tool.Stderr().find("Confirm | SSH2"), std::string::npos);

  auto s = ConnectLocal(staticPort);
  ASSERT_TRUE(s);
  // 100000 bytes are more than one SSH packet usually carries, so the echo also checks that the
  // pieces are joined in order.
  const std::string data = PatternBytes(100000, 11);
  ASSERT_TRUE(SendBytes(*s, data));
  EXPECT_EQ(ReadBytes(*s, data.size()), data);

  // The client socket is left open on purpose: stopping has to close it, which ReadsEnd checks at
  // the end.
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
  EXPECT_EQ(tool.Lines().back(), "Session closed.");
  EXPECT_TRUE(ReadsEnd(*s));
}

// A new host key without --yes is refused; the session ends with status 1.
TEST(QvnSession, NewHostKeyNeedsYes) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TempDir home;
  WriteProfile(home, "p", "qvn", gateway.port(), {{1, FreeTcpPort(), ""}});
  // Named by its path this time.
  const std::string path = home.file("Quorvane/session.profiles/p.qvn");
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), path}));
  // No input is written and no signal is sent, so the program has to end by itself.
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
  EXPECT_TRUE(tool.WaitForLine("SSH2 session denied."));
  EXPECT_EQ(tool.Lines().back(), "Session closed.");
  EXPECT_NE(tool.Stderr().find("run with --yes to accept"), std::string::npos);
}

// When no mapping can listen, the session is stopped with the errors
// listed, as the main window does.
TEST(QvnSession, NoListeningMappingStopsTheSession) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TempDir home;
  // Holds the local port for the whole test, so the mapping's listener cannot bind to it.
  EchoServer taken;  // its port is in use
  // The target does not matter here, since no connection is ever taken for it.
  WriteProfile(home, "p", "qvn", gateway.port(), {{0, taken.port(), "127.0.0.1:80"}});
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
  // Written without waiting for the prompt; the line stays in the pipe until the prompt reads it.
  // The login must succeed, because mappings are applied only after it.
  ASSERT_TRUE(tool.WriteInput(gateway.options().password + "\n"));
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
  std::vector<std::string> lines = tool.Lines();
  auto at = std::find(lines.begin(), lines.end(), "[ERROR] Local Port Number: " + std::to_string(taken.port()));
  ASSERT_NE(at, lines.end()) << tool.Stdout();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "No active port mappings found!"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Ready!"), lines.end());
}

// End of input cancels a prompt: the password is never sent empty, the
// session is denied; a signal during a prompt stops the session at once.
TEST(QvnSession, PromptsEndWithTheInputOrASignal) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TempDir home;
  WriteProfile(home, "p", "qvn", gateway.port(), {{1, FreeTcpPort(), ""}});
  {
    ToolProcess tool;
    ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
    ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]"));
    tool.CloseInput();
    EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
    EXPECT_TRUE(tool.WaitForLine("SSH2 session denied."));
  }
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]"));
  tool.Signal(SIGINT);
  // A signal before "Ready!" gives status 1, while the same kind of stop after it gives 0.
  EXPECT_EQ(tool.WaitForExit(15000), 1) << tool.Stdout();
  EXPECT_EQ(tool.Lines().back(), "Session closed.");
}

// On a terminal a masked prompt does not show what is typed: echo is off
// while it waits and back on when it is answered, and also when a signal
// ends the program in the middle of it.
TEST(QvnSession, MaskedPromptsAreNotEchoedOnATerminal) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TempDir home;
  WriteProfile(home, "p", "qvn", gateway.port(), {{1, FreeTcpPort(), ""}});
  {
    SCOPED_TRACE("answered");
    ToolProcess tool;
    ASSERT_TRUE(tool.StartOnTerminal({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
    // Taken before the prompt as a baseline, so that echo going off later is the work of the
    // prompt.
    ASSERT_TRUE(tool.TerminalEchoes());
    ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]")) << tool.Stderr();
    // The prompt's text may show up before echo is off. Typing earlier could put the password on
    // the terminal and fail the check below for the wrong reason.
    ASSERT_TRUE(tool.WaitForTerminalEcho(false));
    ASSERT_TRUE(tool.WriteInput(gateway.options().password + "\n"));
    ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr();
    EXPECT_TRUE(tool.TerminalEchoes());
    const std::string shown = tool.TerminalOutput();
    EXPECT_EQ(shown.find(gateway.options().password), std::string::npos) << shown;
    // The line ending is shown although the typed text is not, so later output starts on a new
    // line.
    EXPECT_NE(shown.find('\n'), std::string::npos) << "the line ending still shows";
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
  }
  // SIGINT is what Ctrl-C sends, SIGHUP what a closed terminal sends; both must pass through the
  // code that restores echo.
  for (int signal : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ToolProcess tool;
    ASSERT_TRUE(tool.StartOnTerminal({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
    ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]")) << tool.Stderr();
    // The signal has to arrive while echo is off, or the check after the exit would prove nothing.
    ASSERT_TRUE(tool.WaitForTerminalEcho(false));
    tool.Signal(signal);
    // Any status from 1 up will do; -1 would mean that the program is still running after the
    // wait.
    EXPECT_GE(tool.WaitForExit(15000), 1) << tool.Stdout();
    // The terminal outlives the program, so echo left off would also hide what is typed into the
    // shell afterwards.
    EXPECT_TRUE(tool.TerminalEchoes());
  }
}

// A host key that differs from the one on record is refused even with --yes.
TEST(QvnSession, ChangedHostKeyIsNeverAccepted) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TempDir home;
  WriteProfile(home, "p", "qvn", gateway.port(), {{1, FreeTcpPort(), ""}});
  // An unrelated key pair, whose public half is put on record as if it were the gateway's.
  const std::string other = home.file("other_rsa");
  ASSERT_TRUE(GenerateKeyPair("rsa", other));
  std::string line = ReadWholeFile(other + ".pub");
  line = "[127.0.0.1]:" + std::to_string(gateway.port()) + " " + line.substr(0, line.rfind(' ')) + "\n";
  home.write("Quorvane/ssh/known_hosts2", line);
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
  // No password is written: the host key is checked before user authentication, so the session
  // ends without a password prompt to answer.
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout() << tool.Stderr();
  std::vector<std::string> lines = tool.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[ ERROR   ] Host key verification failed."), lines.end())
      << tool.Stdout();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SSH2 session denied."), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Ready!"), lines.end());
  // The record must stay byte for byte the same; --yes may neither replace the old key nor add the
  // new one.
  EXPECT_EQ(ReadWholeFile(home.file("Quorvane/ssh/known_hosts2")), line);
}

// The options file of the home names an HTTP proxy: the session reaches the
// gateway through it and forwards as usual.
TEST(QvnSession, ReachesTheGatewayThroughTheProxyOfTheOptionsFile) {
  ParamikoForwardPeer gateway;
  std::string error;
  ASSERT_TRUE(gateway.Start(&error)) << error;
  TinyproxyPeer proxy;
  ASSERT_TRUE(proxy.Start(&error)) << error;
  EchoServer echo;
  TempDir home;
  // The 1 selects the HTTP proxy, as the log line expected below shows.
  WriteProxyOptions(home, 1, proxy.port());
  const int staticPort = FreeTcpPort();
  WriteProfile(home, "p", "qvn", gateway.port(), {{0, staticPort, "127.0.0.1:" + std::to_string(echo.port())}});
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WaitForStderr("[User Auth. | SSH2]")) << tool.Stderr();
  ASSERT_TRUE(tool.WriteInput(gateway.options().password + "\n"));
  ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr();
  std::vector<std::string> lines = tool.Lines();
  const std::string using_ = "Using HTTP proxy server at 127.0.0.1 (PORT: " + std::to_string(proxy.port()) + ").";
  EXPECT_NE(std::find(lines.begin(), lines.end(), using_), lines.end()) << tool.Stdout();
  // The log line only tells what the session meant to do; the CONNECT in the proxy's own log
  // proves that it went that way.
  EXPECT_TRUE(proxy.WaitForLog("CONNECT")) << proxy.Log();

  auto s = ConnectLocal(staticPort);
  ASSERT_TRUE(s);
  const std::string data = PatternBytes(50000, 3);
  ASSERT_TRUE(SendBytes(*s, data));
  EXPECT_EQ(ReadBytes(*s, data.size()), data);
  tool.Signal(SIGTERM);
  EXPECT_EQ(tool.WaitForExit(15000), 0) << tool.Stdout();
}

// A proxy of the options file that refuses (a rule of tinyproxy, BasicAuth,
// an HTTP proxy closing at once) ends the session with the proxy's error
// text; one that accepts and never answers holds the session only until
// the user stops it.
TEST(QvnSession, ProxyRefusalsAndStallsEndTheSession) {
  RefusingPort gateway;  // never reached
  TinyproxyOptions ruled;
  // tinyproxy then allows CONNECT to port 443 only, and the gateway listens on another port.
  ruled.extraLines = {"ConnectPort 443"};
  TinyproxyPeer refusing(ruled);
  // The options file is written with no user name or password, so this proxy turns the request
  // down.
  TinyproxyPeer basicAuth(TinyproxyOptions{"alice", "wonderland", {}});
  std::string error;
  ASSERT_TRUE(refusing.Start(&error)) << error;
  ASSERT_TRUE(basicAuth.Start(&error)) << error;
  // Reads up to the blank line that ends the request's headers, then returns without a reply,
  // which closes the connection.
  ScriptedServer closing([](ScriptedConnection& c) { c.ReadUntil("\r\n\r\n"); });
  ScriptedServer silent([](ScriptedConnection& c) { c.HoldUntilStopped(); });
  // A stalled case is ended by a signal, the others end by themselves. A refusal has its own
  // message; silence and an early close share the one for an unrecognizable response.
  struct Case {
    const char* what;
    int proxyPort;
    bool stall;
    std::string message;
  } cases[] = {
      {"tinyproxy refuses the port", refusing.port(), false, "Proxy request rejected or failed."},
      {"tinyproxy wants BasicAuth", basicAuth.port(), false, "Proxy request rejected or failed."},
      {"the proxy closes without a reply", closing.port(), false, "Unrecognizable response from proxy server."},
      {"the proxy accepts and says nothing", silent.port(), true, "Unrecognizable response from proxy server."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, so that the options file names just this case's proxy.
    TempDir home;
    WriteProxyOptions(home, 1, c.proxyPort);
    WriteProfile(home, "p", "qvn", gateway.port(), {{1, FreeTcpPort(), ""}});
    ToolProcess tool;
    ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
    if (c.stall) {
      // Makes sure that the tool has connected to the proxy, so that the stall and the signal fall
      // into the wait for its reply.
      ASSERT_TRUE(silent.WaitForConnections(1));
      // -1 means still running after 500 ms.
      EXPECT_EQ(tool.WaitForExit(500), -1) << "a silent proxy must not end the session by itself this soon";
      tool.Signal(SIGTERM);
    }
    // Status 1 applies to the signalled case too, because the session never got as far as
    // "Ready!".
    EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
    const std::string proxyLine = "Using HTTP proxy server at 127.0.0.1 (PORT: " + std::to_string(c.proxyPort) + ").";
    // The "Trying" line names the gateway, not the proxy, and no "Connected to" line may appear.
    EXPECT_EQ(tool.Lines(), (std::vector<std::string>{"Reading session configuration file: p",
                                                       "Trying 127.0.0.1 (PORT: " + std::to_string(gateway.port()) +
                                                           ")...",
                                                       proxyLine, c.message, "Connection failed!", "Session closed."}));
  }
  // Shows that the first case failed because of the port rule and not for some other reason.
  EXPECT_TRUE(refusing.WaitForLog("Refused CONNECT method on port")) << refusing.Log();
}

// The gateway dies in the middle of transfers: the program ends by itself
// (status 1) with "Session closed." after the started session, and every
// client of its listeners is told.
TEST(QvnSession, EndsWhenTheGatewayDiesInTheMiddleOfTransfers) {
  SshdPeer sshd(SshdOptions::WithLegacyAlgorithms());
  TempDir home;
  const std::string key = MakeHomeKey(home, "id_rsa");
  ASSERT_FALSE(key.empty());
  // The key is in place before sshd starts, and the profile allows only publickey, so no prompt
  // has to be answered in this test.
  std::ofstream(sshd.AuthorizedKeysFile(), std::ios::app) << key;
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  EchoServer echo;
  const int staticPort = FreeTcpPort(), dynamicPort = FreeTcpPort();
  WriteProfile(home, "p", CurrentUserName(), sshd.port(),
               {{0, staticPort, "127.0.0.1:" + std::to_string(echo.port())}, {1, dynamicPort, ""}}, "publickey");
  ToolProcess tool;
  ASSERT_TRUE(tool.Start({QvnSessionPath(), "--home", home.path(), "--yes", "p"}));
  ASSERT_TRUE(tool.WaitForLine("Ready!")) << tool.Stdout() << tool.Stderr() << sshd.Log();
  // One client goes through the static mapping, the other through the dynamic one, so both kinds
  // of forwarding are busy when the gateway dies.
  auto direct = ConnectLocal(staticPort), viaSocks = ConnectLocal(dynamicPort);
  ASSERT_TRUE(direct && viaSocks);
  // 0 is the SOCKS5 reply code for success.
  ASSERT_EQ(Socks5Connect(*viaSocks, echo.port()), 0);
  // The sockets are moved into the echo clients, so direct and viaSocks must not be used from here
  // on.
  EndlessEcho first(std::move(direct)), second(std::move(viaSocks));
  // 1 << 20 is 1 MiB echoed on each connection, which shows that both transfers are well under way
  // before the kill.
  ASSERT_TRUE(first.WaitForEchoed(1 << 20));
  ASSERT_TRUE(second.WaitForEchoed(1 << 20));

  // SIGKILL leaves sshd's connection processes no chance to send an SSH disconnect, so the tool
  // only sees its connection drop. At least one process must have been hit, or nothing would have
  // been tested.
  ASSERT_GE(sshd.SignalConnections(SIGKILL), 1);
  EXPECT_EQ(tool.WaitForExit(20000), 1) << tool.Stdout();
  std::vector<std::string> lines = tool.Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SSH2 session started."), lines.end()) << tool.Stdout();
  // Losing a session that had started must not be reported as a denied login.
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "SSH2 session denied."), lines.end()) << tool.Stdout();
  EXPECT_EQ(lines.back(), "Session closed.") << tool.Stdout();
  EXPECT_TRUE(first.WaitForEnd());
  EXPECT_TRUE(second.WaitForEnd());
  // The data that did come back before the break must match what was sent; a cut is fine, damage
  // is not.
  EXPECT_TRUE(first.intact() && second.intact());
  // The listener has to be gone together with the program.
  EXPECT_FALSE(ConnectLocal(staticPort));
}
