/*
 * Runs gateway sessions against real sshd and proxy processes and against scripted loopback
 * servers, and compares the recorded event lines with the expected connection log. A test builds
 * its session with MakeSession, lets it run to its end or stops it at a chosen stage, and then
 * reads the recorder. The recorder and any proxy record are declared before the session, so they
 * are destroyed after it. Tests that replace the host look-up do so for the whole process and put
 * it back at their end. The last two tests use an engine that blocks, to observe Stop and the
 * order of destruction.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "peers/loopback_server.h"
#include "peers/proxy_peers.h"
#include "peers/scripted_server.h"
#include "peers/sshd_peer.h"
#include "peers/test_account.h"
#include "platform/name_resolver.h"
#include "platform/socket_io.h"
#include "session_test_support.h"
#include "ssh/gateway/gateway_session.h"
#include "ssh/session/proxy_settings.h"
#include "support/free_port.h"

using namespace qvn;
using namespace qvn::test;
using namespace std::chrono_literals;

namespace {

// What sshd logs for the client's identification line: the same text as the V_C value expected
// below, without its "SSH-2.0-" prefix. The two have to change together.
const char kOurVersionLog[] = "remote software version QVN_1.1.0_LIB.2.1";

struct Gateway {
  std::string host = "127.0.0.1";
  int port = 22;
};

// Builds a session that is ready but not started. The recorder is attached here so that it sees
// the very first event. Without a proxy argument the shared pointer holds null, and no user name
// or password is set. The proxy record is not copied, so it must live as long as the session and
// its thread.
std::unique_ptr<IKwGatewaySession> MakeSession(const Gateway& gw, EventRecorder& events,
                                               const IKwProxySettings* proxy = nullptr) {
  auto s = std::make_unique<IKwGatewaySession>();
  s->settings.connectionParams.host.AssignCString(gw.host.c_str());
  s->settings.connectionParams.port = gw.port;
  // The test's record outlives the session: shared without an owner.
  s->settings.proxy = std::shared_ptr<const IKwProxySettings>(std::shared_ptr<void>(), proxy);
  GatewayTimeouts t;
  t.connectMs = 20000;
  t.proxyStepMs = 20000;
  t.identificationMs = 20000;
  s->SetTimeouts(t);
  events.Attach(*s);
  return s;
}

// The checks are EXPECT because a fatal assertion cannot be used in a function that returns a
// value. After a timeout the lines recorded so far are still returned, so the caller's comparison
// shows how far the session came.
std::vector<std::string> RunToEnd(IKwGatewaySession& s, EventRecorder& events) {
  EXPECT_TRUE(s.StartThread());
  EXPECT_TRUE(events.WaitForEnd()) << events.Dump();
  return events.Lines();
}

std::string PortText(int port) { return std::to_string(port); }

// A listener whose accept queue is full: connects to it stay pending.
struct BlackHole {
  // Nothing accepts from this listener, and it has to stay open: once it is closed, connects would
  // be refused at once instead of staying pending.
  std::shared_ptr<SharedSocket> listener;
  std::vector<std::shared_ptr<SharedSocket>> fillers;
  int port = 0;
  BlackHole() {
    listener = ListenOnLoopback(0, &port);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    for (int i = 0; i < 3; ++i) {
      auto f = SharedSocket::CreateTcp();
      // The result is ignored on purpose: the first connects take up the queue, and a later one
      // may just run into its 300 ms limit. The sockets are kept in fillers so that their places
      // in the queue stay taken.
      ConnectSocket(*f, a, Deadline::AfterMs(300));
      fillers.push_back(f);
    }
  }
};

}  // namespace

// A numeric address goes straight to "Trying", while a name adds the two look-up lines first. Both
// cases use the same server and share the rest of the log.
TEST(GatewaySession, DirectToSshdExchangesIdentificationLines) {
  SshdPeer sshd;
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  struct Case {
    const char* host;
    std::vector<std::string> firstLines;
  } cases[] = {
      {"127.0.0.1", {"Trying 127.0.0.1 (PORT: " + PortText(sshd.port()) + ")...", "Connected to 127.0.0.1."}},
      {"localhost",
       {"Resolving localhost...", "Found IP address for localhost.",
        "Trying 127.0.0.1 (PORT: " + PortText(sshd.port()) + ")...", "Connected to 127.0.0.1."}},
  };
  for (const auto& c : cases) {
    EventRecorder events;
    auto s = MakeSession({c.host, sshd.port()}, events);
    std::vector<std::string> expected = c.firstLines;
    // MakeSession sets no user or password, so the session gets through the version exchange and
    // is then denied. That denial is the expected end here.
    expected.insert(expected.end(),
                    {"Requesting SSH2 session...", "SSH2 session denied.", "Session closed."});
    EXPECT_EQ(RunToEnd(*s, events), expected) << c.host;
    // With a start position of 0, rfind tries only the beginning of the string, so 0 means "starts
    // with". The version after the prefix is left open, since it depends on the installed sshd.
    EXPECT_EQ(std::string(s->settings.connectionParams.V_S.GetString()).rfind("SSH-2.0-OpenSSH_", 0), 0u);
    EXPECT_STREQ(s->settings.connectionParams.V_C.GetString(), "SSH-2.0-QVN_1.1.0_LIB.2.1");
    EXPECT_EQ(s->settings.protocolMode, 0);
  }
  // The same exchange seen from the other side: the server has to have read the client's line in
  // full.
  EXPECT_TRUE(sshd.WaitForLog(kOurVersionLog)) << sshd.Log();
}

enum class ProxyPeerKind { kTinyproxy, kDante, kDanteUser, kSshSocks };

// One row of the proxy table: which peer to start, how to reach it, and the words the log is
// expected to use.
struct ProxyCase {
  const char* name;
  ProxyPeerKind peer;
  int32_t type;
  const char* gatewayHost;
  const char* usingLine;    // "Using%s proxy server ..." kind text
  const char* connectedTo;  // IP text of "Connected to %s."
};

class GatewaySessionThroughProxy : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(GatewaySessionThroughProxy, ReachesSshdAndSeesItsIdentification) {
  const ProxyCase& c = GetParam();
  // The two other kinds need the test account or a login as root. The check comes before any
  // server is started, so a skipped case costs nothing.
  if (c.peer != ProxyPeerKind::kTinyproxy && c.peer != ProxyPeerKind::kDante && !IsRoot()) {
    GTEST_SKIP() << "needs root";
  }
  SshdPeer sshd;
  // The key has to be authorized before the server starts. It is used only by the ssh SOCKS peer,
  // which logs in to this same sshd as root.
  std::string key = sshd.AddAuthorizedKey("ed25519");
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;

  // All four peers are constructed but only the chosen one is started. Declaring them outside the
  // switch keeps that one running for the session and lets the failure message below join all
  // their logs.
  TinyproxyPeer tinyproxy;
  DantePeer dante;
  DantePeer danteUser(DanteOptions{true});
  SshSocksPeer sshSocks;
  int proxyPort = 0;
  std::string user, password;
  switch (c.peer) {
    case ProxyPeerKind::kTinyproxy:
      ASSERT_TRUE(tinyproxy.Start(&error)) << error;
      proxyPort = tinyproxy.port();
      break;
    case ProxyPeerKind::kDante:
      ASSERT_TRUE(dante.Start(&error)) << error;
      proxyPort = dante.port();
      break;
    case ProxyPeerKind::kDanteUser: {
      auto account = EnsureTestAccount();
      ASSERT_TRUE(account);
      user = account->name;
      password = account->password;
      ASSERT_TRUE(danteUser.Start(&error)) << error;
      proxyPort = danteUser.port();
      break;
    }
    case ProxyPeerKind::kSshSocks:
      ASSERT_TRUE(sshSocks.Start(sshd, key, "root", &error)) << error;
      proxyPort = sshSocks.port();
      break;
  }
  IKwProxySettings proxy;
  proxy.Set("127.0.0.1", c.type, proxyPort, "other.example, *.internal", user.c_str(),
            password.c_str());
  EventRecorder events;
  auto s = MakeSession({c.gatewayHost, sshd.port()}, events, &proxy);
  // There is no "Resolving" line, even where the gateway is given as localhost: with a proxy the
  // log starts at "Trying" with the host as it was given.
  std::vector<std::string> expected = {
      std::string("Trying ") + c.gatewayHost + " (PORT: " + PortText(sshd.port()) + ")...",
      std::string("Using ") + c.usingLine + " proxy server at 127.0.0.1 (PORT: " +
          PortText(proxyPort) + ").",
      std::string("Connected to ") + c.connectedTo + ".",
      "Requesting SSH2 session...",
      "SSH2 session denied.",
      "Session closed."};
  EXPECT_EQ(RunToEnd(*s, events), expected) << tinyproxy.Log() << dante.Log() << danteUser.Log()
                                       << sshSocks.Log();
  EXPECT_EQ(std::string(s->settings.connectionParams.V_S.GetString()).rfind("SSH-2.0-OpenSSH_", 0), 0u);
  // This shows that the client's line came through the proxy to the server, not merely that the
  // proxy answered.
  EXPECT_TRUE(sshd.WaitForLog(kOurVersionLog)) << sshd.Log();
}

// GoogleTest builds the test names from the first field, so it has to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GatewaySessionThroughProxy,
    ::testing::Values(
        ProxyCase{"HttpTinyproxy", ProxyPeerKind::kTinyproxy, kProxyHttp, "127.0.0.1", "HTTP", "127.0.0.1"},
        ProxyCase{"HttpTinyproxyName", ProxyPeerKind::kTinyproxy, kProxyHttp, "localhost", "HTTP", "localhost"},
        ProxyCase{"Socks4Dante", ProxyPeerKind::kDante, kProxySocks4, "localhost", "SOCKS/4", "127.0.0.1"},
        ProxyCase{"Socks5Dante", ProxyPeerKind::kDante, kProxySocks5, "127.0.0.1", "SOCKS/5", "127.0.0.1"},
        ProxyCase{"Socks5DanteName", ProxyPeerKind::kDante, kProxySocks5, "localhost", "SOCKS/5", "localhost"},
        ProxyCase{"Socks5DanteUserPassword", ProxyPeerKind::kDanteUser, kProxySocks5UserPassword,
                  "127.0.0.1", "SOCKS/5", "127.0.0.1"},
        ProxyCase{"Socks4SshD", ProxyPeerKind::kSshSocks, kProxySocks4, "localhost", "SOCKS/4", "127.0.0.1"},
        ProxyCase{"Socks4aSshD", ProxyPeerKind::kSshSocks, kProxySocks4a, "localhost", "SOCKS/4a", "localhost"},
        ProxyCase{"Socks5SshD", ProxyPeerKind::kSshSocks, kProxySocks5, "localhost", "SOCKS/5", "localhost"}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

// Each way a proxy can turn the session down has its own message, followed by the same two closing
// lines.
TEST(GatewaySession, ProxyRefusalsAreLoggedAndEndTheSession) {
  SshdPeer sshd;
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  struct Case {
    const char* what;
    int32_t type;
    int port;
    const char* user;
    const char* password;
    const char* message;
  };
  // The list is filled step by step because the ports are known only after each peer has started,
  // and two of the cases exist only for root.
  std::vector<Case> cases;

  // The case hands over the same user name and password that the proxy was set up with, and still
  // expects the refusal.
  TinyproxyPeer basicAuth(TinyproxyOptions{"alice", "wonderland", {}});
  ASSERT_TRUE(basicAuth.Start(&error)) << error;
  cases.push_back({"BasicAuth answers 407", kProxyHttp, basicAuth.port(), "alice", "wonderland",
                   "Proxy request rejected or failed."});

  DantePeer danteUser(DanteOptions{true});
  // Declared outside the if because a case keeps a plain pointer into the account's name, which
  // has to stay valid until the loop below is done.
  std::optional<TestAccount> account;
  if (IsRoot()) {
    account = EnsureTestAccount();
    ASSERT_TRUE(account);
    ASSERT_TRUE(danteUser.Start(&error)) << error;
    cases.push_back({"wrong password", kProxySocks5UserPassword, danteUser.port(),
                     account->name.c_str(), "not-the-password",
                     "Proxy username/password authentication failed."});
    // Same proxy, other stage: a wrong password fails in the authentication step, which has its
    // own message, while a client with no user name gets the general refusal.
    cases.push_back({"no user name for a proxy that needs one", kProxySocks5, danteUser.port(),
                     nullptr, nullptr, "Proxy request rejected or failed."});
  }
  RefusingPort nothing;
  cases.push_back({"nothing listens", kProxySocks5, nothing.port(), nullptr, nullptr,
                   "Cannot connect to proxy server."});

  for (const auto& c : cases) {
    IKwProxySettings proxy;
    proxy.Set("127.0.0.1", c.type, c.port, nullptr, c.user, c.password);
    EventRecorder events;
    auto s = MakeSession({"127.0.0.1", sshd.port()}, events, &proxy);
    std::vector<std::string> lines = RunToEnd(*s, events);
    // The lines are read from the end, so the size is checked first: with two lines, size() - 3
    // would wrap round to a huge index. What comes before the last three is not compared.
    ASSERT_GE(lines.size(), 4u) << c.what << events.Dump();
    EXPECT_EQ(lines[lines.size() - 3], c.message) << c.what << events.Dump();
    EXPECT_EQ(lines[lines.size() - 2], "Connection failed!") << c.what;
    EXPECT_EQ(lines.back(), "Session closed.") << c.what;
  }
}

TEST(GatewaySession, DirectConnectionListBypassesTheProxy) {
  SshdPeer sshd;
  std::string error;
  ASSERT_TRUE(sshd.Start(&error)) << error;
  // The first list is a bare wildcard. The second has two entries split by a space, and LOCALHOST
  // has to match localhost although the case differs.
  for (const char* list : {"*", "other.example LOCALHOST"}) {
    RefusingPort absent;
    IKwProxySettings proxy;  // a proxy that is not there: it must not be used
    proxy.Set("127.0.0.1", kProxyHttp, absent.port(), list, nullptr, nullptr);
    EventRecorder events;
    auto s = MakeSession({"localhost", sshd.port()}, events, &proxy);
    std::vector<std::string> lines = RunToEnd(*s, events);
    ASSERT_FALSE(lines.empty());
    // A look-up as the first line is the mark of the direct path, as a session through a proxy
    // starts with "Trying".
    EXPECT_EQ(lines[0], "Resolving localhost...") << list;
    EXPECT_TRUE(events.HasLine("Connected to 127.0.0.1.")) << list << events.Dump();
  }
}

TEST(GatewaySession, AddressFailuresAndRefusedProtocols) {
  SetHostLookupForTesting([](const std::string& name, uint32_t* address) {
    if (name != "gw.test" && name != "any.test") return EAI_NONAME;
    *address = name == "any.test" ? htonl(INADDR_ANY) : htonl(INADDR_LOOPBACK);
    return 0;
  });
  // The server waits up to two seconds for the client's line before it closes. Closing with unread
  // data could reset the connection and lose the line it has just sent.
  ScriptedServer ssh1([](ScriptedConnection& c) {
    c.Write("SSH-1.5-Old\n");
    c.ReadUntil("\n", 2000);
  });
  struct Case {
    std::string host;
    int port;
    int32_t mode;
    std::vector<std::string> lines;
  } cases[] = {
      {"nowhere.test", 22, 0,
       {"Resolving nowhere.test...", "Cannot find IP address for nowhere.test.", "Session closed."}},
      {"0.0.0.0", 22, 0, {"Cannot find IP address for 0.0.0.0.", "Session closed."}},
      // A name for 0.0.0.0 is refused like the address (it would reach this machine).
      {"any.test", ssh1.port(), 0, {"Resolving any.test...", "Cannot find IP address for any.test.", "Session closed."}},
      // A port above 65535 is refused, never wrapped onto the server's port.
      {"127.0.0.1", ssh1.port() + 65536, 0,
       {"Trying 127.0.0.1 (PORT: " + PortText(ssh1.port() + 65536) + ")...", "Connection failed!",
        "Session closed."}},
      {"gw.test", ssh1.port(), 0,
       {"Resolving gw.test...", "Found IP address for gw.test.",
        "Trying 127.0.0.1 (PORT: " + PortText(ssh1.port()) + ")...", "Connected to 127.0.0.1.",
        "[ ERROR   ] Server does not seem to support SSH2 protocol. (Server Response: SSH-1.5-Old)",
        "Session closed."}},
      // SSH1 was settled: the SSH1 engine runs, and the server, which closes
      // after the version lines, denies the session.
      {"127.0.0.1", ssh1.port(), 1,
       {"Trying 127.0.0.1 (PORT: " + PortText(ssh1.port()) + ")...", "Connected to 127.0.0.1.",
        "Requesting SSH1 session...", "SSH1 session denied.", "Session closed."}},
  };
  for (const auto& c : cases) {
    EventRecorder events;
    auto s = MakeSession({c.host, c.port}, events);
    // The mode has to be set before RunToEnd starts the thread.
    s->settings.protocolMode = c.mode;
    EXPECT_EQ(RunToEnd(*s, events), c.lines) << c.host;
  }
  EXPECT_EQ(ssh1.connections(), 2);  // the wrapped port reached nothing
  SetHostLookupForTesting(nullptr);
}

TEST(GatewaySession, StopWhileResolvingEndsTheSessionBeforeAnyConnect) {
  ScriptedServer server([](ScriptedConnection& c) { c.Write("SSH-2.0-x\r\n"); });
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The look-up blocks until the test releases it, or for 20 seconds at most, so a failed
  // assertion cannot leave it waiting for ever. The lambda holds its own copy of the future and so
  // does not depend on the test's local variables.
  SetHostLookupForTesting([released](const std::string&, uint32_t* address) {
    released.wait_for(20s);
    *address = htonl(INADDR_LOOPBACK);
    return 0;
  });
  EventRecorder events;
  auto s = MakeSession({"slow.test", server.port()}, events);
  ASSERT_TRUE(s->StartThread());
  // Only after this event is the session known to be in the look-up, which is where Stop has to
  // reach it.
  ASSERT_TRUE(events.WaitForCode(kEventResolve));
  s->Stop();
  // The end is awaited before the look-up is released, so the session has to finish without its
  // answer.
  EXPECT_TRUE(events.WaitForEnd()) << events.Dump();
  release.set_value();  // the look-up answers after all: too late
  // Gives the late answer time to cause a connect, if it were going to; without the pause the
  // count of 0 would prove little.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(events.Lines(), (std::vector<std::string>{"Resolving slow.test...", "Session closed."}));
  SetHostLookupForTesting(nullptr);
}

// Stops the session in each stage where it waits for the network before an engine runs: the
// connect, the proxy handshake and the version exchange.
TEST(GatewaySession, StopWhileConnectingOrInTheProxyOrVersionExchange) {
  BlackHole hole;
  ScriptedServer silentProxy([](ScriptedConnection& c) {
    // A SOCKS5 greeting that offers one method is three bytes long: version, count and method. The
    // proxy takes it in and then never answers, which holds the session in the handshake.
    c.Read(3);
    c.HoldUntilStopped();
  });
  ScriptedServer silentServer([](ScriptedConnection& c) { c.HoldUntilStopped(); });
  IKwProxySettings socks5;
  socks5.Set("127.0.0.1", kProxySocks5, silentProxy.port(), nullptr, nullptr, nullptr);
  // Port 22 in the proxy case is never contacted, because the proxy does not get past the
  // greeting. A stop before the connection is complete logs "Connection failed!", while one in the
  // version exchange adds nothing before the closing line.
  struct Case {
    const char* stage;
    int port;
    const IKwProxySettings* proxy;
    ScriptedServer* server;  // the stage is reached once it has a connection
    const char* lastBeforeEnd;
  } cases[] = {
      {"connecting", hole.port, nullptr, nullptr, "Connection failed!"},
      {"proxy handshake", 22, &socks5, &silentProxy, "Connection failed!"},
      {"version exchange", silentServer.port(), nullptr, &silentServer, "Connected to 127.0.0.1."},
  };
  for (const auto& c : cases) {
    EventRecorder events;
    auto s = MakeSession({"127.0.0.1", c.port}, events, c.proxy);
    ASSERT_TRUE(s->StartThread());
    if (c.server) {
      ASSERT_TRUE(c.server->WaitForConnections(1)) << c.stage;
    } else {
      // The full queue gives no sign of a pending connect, so the session's own event has to tell
      // that this stage has begun.
      ASSERT_TRUE(events.WaitForCode(kEventConnection)) << c.stage;
    }
    // Both signals can come slightly before the session blocks, so it gets a moment to enter the
    // wait that Stop has to break.
    std::this_thread::sleep_for(100ms);
    s->Stop();
    ASSERT_TRUE(events.WaitForEnd()) << c.stage << events.Dump();
    std::vector<std::string> lines = events.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.lastBeforeEnd) << c.stage << events.Dump();
    EXPECT_EQ(lines.back(), "Session closed.");
  }
}

TEST(GatewaySession, StopDisconnectsTheEngineAndASecondStopShutsTheSocket) {
  ScriptedServer server([](ScriptedConnection& c) {
    c.Write("SSH-2.0-Scripted\r\n");
    c.HoldUntilStopped();
  });
  // The flag decides whether the engine ends when it is told to disconnect. If it does, one Stop
  // is enough; if not, the session ends only after the second.
  for (bool honour : {true, false}) {
    auto probe = std::make_shared<EngineProbe>();
    EventRecorder events;
    auto s = MakeSession({"127.0.0.1", server.port()}, events);
    s->SetSsh2EngineFactory(BlockingEngine::Factory(probe, honour));
    ASSERT_TRUE(s->StartThread());
    // Stop can be passed on to the engine only once the engine runs; before that it would end the
    // version exchange instead.
    ASSERT_TRUE(probe->running.Wait(20000));
    EXPECT_TRUE(s->IsConnected());
    s->Stop();
    EXPECT_EQ(probe->disconnects.load(), 1);
    EXPECT_EQ(probe->lastCode.load(), 550);
    if (!honour) {
      EXPECT_FALSE(events.WaitForEnd(200));  // the engine ignored it
      s->Stop();                             // the second Stop shuts the socket down
      // The count stays at 1: the second Stop goes to the socket and does not ask the engine
      // again.
      EXPECT_EQ(probe->disconnects.load(), 1);
    }
    ASSERT_TRUE(events.WaitForEnd()) << events.Dump();
    EXPECT_EQ(events.Lines().back(), "Session closed.");
    EXPECT_FALSE(probe->destroyed.IsSet());  // the session still owns it
    s.reset();
    EXPECT_TRUE(probe->destroyed.IsSet());
  }
}

TEST(GatewaySession, DestructorIsBoundedAndNeverFreesWhatTheThreadUses) {
  ScriptedServer server([](ScriptedConnection& c) {
    c.Write("SSH-2.0-Scripted\r\n");
    c.HoldUntilStopped();
  });
  // 1. The thread sits in a sent event that the window never answers.
  {
    auto probe = std::make_shared<EngineProbe>();
    // The callback holds both events by shared pointer, so they stay valid for as long as the
    // session's thread may be inside it.
    auto answer = std::make_shared<Event>();
    auto inEvent = std::make_shared<Event>();
    EventRecorder events;
    events.onEvent = [answer, inEvent](int32_t code, intptr_t) {
      if (code == kEventHandshakeStarted) {
        inEvent->Set();
        // Holds the session's thread inside its own callback. The 30 seconds are longer than the
        // 20 allowed for the destructor below, so a destructor that waited for the answer would be
        // caught.
        answer->Wait(30000);
      }
    };
    auto s = MakeSession({"127.0.0.1", server.port()}, events);
    s->SetSsh2EngineFactory(BlockingEngine::Factory(probe, true));
    // What the callback's user data points to, shared with the session.
    auto callbackData = std::make_shared<int>(0);
    std::weak_ptr<int> watch = callbackData;
    // The pointer is moved so that the test keeps no reference of its own; otherwise the weak
    // pointer could never expire.
    s->settings.connectionParams.callbackOwner = std::move(callbackData);
    ASSERT_TRUE(s->StartThread());
    ASSERT_TRUE(inEvent->Wait(20000));
    // The reset runs on another thread so that a hang shows up as a timeout in the next line.
    auto destroyed = std::async(std::launch::async, [&s] { s.reset(); });
    ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready);  // no deadlock
    EXPECT_FALSE(probe->destroyed.IsSet());  // still used by the running thread
    EXPECT_FALSE(watch.expired());           // and so is the callback's data
    // The held event is not in the record yet, as its line is added once onEvent returns. That is
    // the one extra line expected below.
    size_t before = events.Lines().size();
    answer->Set();
    EXPECT_TRUE(probe->destroyed.Wait(20000));  // freed when the thread ended
    // The callback's data may be let go a little after the engine, so this polls for up to 200
    // times 50 ms, which is ten seconds.
    for (int i = 0; i < 200 && !watch.expired(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(watch.expired());
    // The event in progress completes; none is delivered after it.
    std::vector<std::string> lines = events.Lines();
    EXPECT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), "Requesting SSH2 session...");
  }
  // 2. An engine that ignores Disconnect ends when the destructor shuts the
  //    socket down after its first wait; everything is freed in the destructor.
  {
    auto probe = std::make_shared<EngineProbe>();
    EventRecorder events;
    auto s = MakeSession({"127.0.0.1", server.port()}, events);
    s->SetSsh2EngineFactory(BlockingEngine::Factory(probe, false));
    ASSERT_TRUE(s->StartThread());
    ASSERT_TRUE(probe->running.Wait(20000));
    // The test never calls Stop here, so the one disconnect counted below comes from the
    // destructor. The engine's end is then checked without waiting, because it has to be gone when
    // reset returns.
    s.reset();
    EXPECT_EQ(probe->disconnects.load(), 1);
    EXPECT_TRUE(probe->destroyed.IsSet());
  }
  // 3. A session stuck in the version exchange is stopped by the destructor.
  {
    // This needs a server of its own, as the shared one sends its version line at once and would
    // let the session go on to an engine.
    ScriptedServer silent([](ScriptedConnection& c) { c.HoldUntilStopped(); });
    EventRecorder events;
    auto s = MakeSession({"127.0.0.1", silent.port()}, events);
    ASSERT_TRUE(s->StartThread());
    ASSERT_TRUE(silent.WaitForConnections(1));
    auto destroyed = std::async(std::launch::async, [&s] { s.reset(); });
    ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready);
  }
}
