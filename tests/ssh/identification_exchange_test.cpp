/*
 * Tests the exchange of SSH identification lines, in which the client reads the server's line,
 * settles the protocol version and answers with its own line or refuses. Most cases go through one
 * helper that runs the client against a scripted local server and collects the result, both lines,
 * the settled mode, the bytes the server received and the events raised. Tests that need the open
 * socket afterwards, or a server that stalls, set up the connection themselves. The version parser
 * is also tested directly, without a socket.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "peers/scripted_server.h"
#include "peers/tunnel_clients.h"
#include "platform/socket_io.h"
#include "ssh/session/client_version.h"
#include "ssh/transport/identification_exchange.h"

using namespace qvn;
using namespace qvn::test;
using namespace std::chrono_literals;

namespace {

// A connected socket; on failure the test fails and gets an unconnected one,
// on which every exchange fails.
std::shared_ptr<SharedSocket> ConnectTo(int port) {
  auto s = ConnectLocal(port);
  EXPECT_TRUE(s) << "no connection to port " << port;
  return s ? s : SharedSocket::CreateTcp();
}

struct Events {
  std::vector<std::pair<int32_t, std::string>> list;
  // The user pointer leads back to the recorder, since a plain function pointer carries no object.
  static int32_t Callback(int32_t code, intptr_t data, void* user) {
    auto* self = static_cast<Events*>(user);
    // For these three codes data is a pointer to text, which is copied at once so the list does
    // not depend on the sender's buffer; for other codes it is kept as a number.
    std::string text = (code == 550 || code == 552 || code == 553)
                           ? reinterpret_cast<const char*>(data)
                           : std::to_string(data);
    self->list.emplace_back(code, text);
    return 0;
  }
};

struct Outcome {
  bool ok = false;
  std::string vs, vc;
  // Starts at a value no case expects, so a mode that was never filled in stands out.
  int32_t mode = -1;
  std::string clientSent;  // what the server read after its line
  Events events;
};

// Runs the exchange against a server that sends `serverBytes` (in pieces of
// `chunk` bytes when chunk > 0) and then reads what the client sends.
Outcome Exchange(const std::string& serverBytes, int32_t mode, size_t chunk = 0,
                 int64_t deadlineMs = 10000) {
  // Carries what the script read back to the test. It is declared before the server because the
  // script holds a reference to it.
  std::promise<std::string> sent;
  auto sentFuture = sent.get_future();
  ScriptedServer server([&](ScriptedConnection& c) {
    if (chunk == 0) {
      c.Write(serverBytes);
    } else {
      for (size_t i = 0; i < serverBytes.size(); i += chunk) {
        c.Write(serverBytes.substr(i, chunk));
        // The pause makes it likely that the pieces arrive in separate reads.
        c.Pause(5);
      }
    }
    sent.set_value(c.ReadUntil("\n", 1000));
  });
  Outcome out;
  IKwSessionSettings settings;
  settings.protocolMode = mode;
  IKwConnectionParams& p = settings.connectionParams;
  p.clientId = kClientId;
  p.callback = &Events::Callback;
  p.callbackUserData = &out.events;
  // A leftover value makes it visible if the exchange fails to replace V_S.
  p.V_S.AssignCString("stale");
  auto s = ConnectTo(server.port());
  out.ok = ExchangeIdentification(p, settings, *s, Deadline::AfterMs(deadlineMs));
  out.vs = p.V_S.GetString();
  out.vc = p.V_C.GetString();
  out.mode = settings.protocolMode;
  // Done before the wait below: a client that refused sends nothing, and closing the stream gives
  // the server's read an end.
  s->Shutdown();
  if (sentFuture.wait_for(20s) == std::future_status::ready) out.clientSent = sentFuture.get();
  return out;
}

// V_C holds these lines without their line ending, which the client adds only on the wire.
const std::string kOurSsh2Line = "SSH-2.0-QVN_1.1.0_LIB.2.1";
const std::string kOurSsh1Line = "SSH-1.5-QVN_1.1.0_LIB.2.1";

}  // namespace

TEST(IdentificationExchange, ProtocolVersionParsing) {
  // A number may have up to 15 digits. An empty minor counts as 0, but one that starts with a
  // non-digit is refused, so "SSH-2." passes and "SSH-2.x-y" does not.
  struct Case {
    const char* line;
    bool ok;
    uint64_t major, minor;
  } cases[] = {
      {"SSH-2.0-OpenSSH_9.2", true, 2, 0},
      {"SSH-1.99-Cisco", true, 1, 99},
      {"SSH-1.5-old", true, 1, 5},
      {"SSH-2.0", true, 2, 0},
      {"SSH-2.", true, 2, 0},  // the line ends after the separator: minor 0
      {"SSH-2", false, 0, 0},  // the major run reaches the end
      {"SSH-0.9-x", false, 0, 0},
      {"SSH-.0-x", false, 0, 0},
      {"SSH-2.x-y", false, 0, 0},
      {"SSH-123456789012345.1-x", true, 123456789012345ull, 1},
      {"SSH-1234567890123456.1-x", false, 0, 0},  // 16 digits
      {"SSH-2_0-x", true, 2, 0},  // any one separator
      {"SSX-2.0-x", false, 0, 0},
  };
  for (const auto& c : cases) {
    uint64_t major = 0, minor = 0;
    std::string line = c.line;
    EXPECT_EQ(ParseProtocolVersion(line.data(), line.size(), &major, &minor), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(major, c.major) << c.line;
      EXPECT_EQ(minor, c.minor) << c.line;
    }
  }
}

TEST(IdentificationExchange, ProtocolModesSettleOrRefuse) {
  struct Case {
    const char* server;
    // Mode 0 takes SSH 2 only, 2 takes SSH 1 only, and 1 takes either. A server at 1.99 counts as
    // SSH 2 in modes 0 and 1.
    int32_t mode;
    bool ok;
    // Checked only on success. Mode 1 is replaced by the outcome: 2 after "SSH-1.5-Old", 0 after
    // "SSH-1.99-Gateway".
    int32_t settled;
    const char* refusedName;  // nullptr: no refusal event
  } cases[] = {
      {"SSH-2.0-OpenSSH_9.2\r\n", 0, true, 0, nullptr},
      {"SSH-1.99-Gateway\r\n", 0, true, 0, nullptr},
      {"SSH-1.5-Old\n", 0, false, 0, "SSH2"},
      {"SSH-1.5-Old\n", 1, true, 2, nullptr},
      {"SSH-1.99-Gateway\r\n", 1, true, 0, nullptr},
      {"SSH-2.0-x\r\n", 2, false, 2, "SSH1"},
      {"SSH-1.5-Old\n", 2, true, 2, nullptr},
  };
  for (const auto& c : cases) {
    Outcome o = Exchange(c.server, c.mode);
    std::string serverLine = c.server;
    serverLine = serverLine.substr(0, serverLine.find_first_of("\r\n"));
    EXPECT_EQ(o.ok, c.ok) << c.server << " mode " << c.mode;
    // V_S is compared for refused servers as well, so it has to be stored before the version is
    // judged, and without CR or LF.
    EXPECT_EQ(o.vs, serverLine);
    if (c.ok) {
      EXPECT_EQ(o.mode, c.settled) << c.server << " mode " << c.mode;
      bool ssh1 = c.settled == 2;
      EXPECT_EQ(o.vc, ssh1 ? kOurSsh1Line : kOurSsh2Line);
      // The SSH 1 line ends in LF alone, the SSH 2 line in CR LF.
      EXPECT_EQ(o.clientSent, ssh1 ? kOurSsh1Line + "\n" : kOurSsh2Line + "\r\n");
      EXPECT_TRUE(o.events.list.empty());
    } else {
      EXPECT_EQ(o.clientSent, "");  // nothing sent after a refusal
      ASSERT_EQ(o.events.list.size(), 1u);
      EXPECT_EQ(o.events.list[0].first, 552);
      EXPECT_EQ(o.events.list[0].second, std::string("Server does not seem to support ") +
                                             c.refusedName + " protocol. (Server Response: " +
                                             serverLine + ")");
    }
  }
}

TEST(IdentificationExchange, MalformedServerLinesFailWithoutAnswer) {
  struct Case {
    std::string server;
    const char* why;
  } cases[] = {
      {"Welcome to the gateway\r\nSSH-2.0-x\r\n", "a line before the identification"},
      {"SSH-2\r\n", "LF after fewer than 7 bytes"},
      {"SSH-2.0-" + std::string(248, 'v') + "\r\n", "256 bytes before the LF"},
      {"SSH-0.0-x\r\n", "major 0"},
      {"SSH-2.0-x", "the server closes before its LF"},
  };
  for (const auto& c : cases) {
    Outcome o = Exchange(c.server, 0, 0, 2000);
    EXPECT_FALSE(o.ok) << c.why;
    EXPECT_EQ(o.clientSent, "") << c.why;
    // A malformed line fails silently; event 552 is for a readable line with an unsupported
    // version.
    EXPECT_TRUE(o.events.list.empty()) << c.why;
  }
  // The longest line accepted: 255 bytes before the LF.
  Outcome longest = Exchange("SSH-2.0-" + std::string(246, 'v') + "\r\n", 0);
  EXPECT_TRUE(longest.ok);
  // 8 + 246 = 254 characters; the CR is the 255th byte before the LF and is not kept in V_S.
  EXPECT_EQ(longest.vs.size(), 254u);
}

TEST(IdentificationExchange, SplitLinesMinimalLinesAndTheBytesAfterTheLf) {
  // A chunk of 1 sends the 30 bytes one by one, so the client has to gather the line over many
  // reads.
  Outcome split = Exchange("SSH-2.0-OpenSSH_9.2p1 Debian\r\n", 0, 1);
  EXPECT_TRUE(split.ok);
  EXPECT_EQ(split.vs, "SSH-2.0-OpenSSH_9.2p1 Debian");

  Outcome minimal = Exchange("SSH-2.0\r\n", 0);
  EXPECT_TRUE(minimal.ok);
  EXPECT_EQ(minimal.vs, "SSH-2.0");

  // Nothing after the server's LF is consumed: the packet layer gets it.
  ScriptedServer server([](ScriptedConnection& c) {
    // The explicit length is needed because the text contains zero bytes: 11 bytes of line and 4
    // that belong to the next layer.
    c.Write(std::string("SSH-2.0-x\r\n\x00\x00\x01\x0c", 15));
    c.ReadUntil("\n");
    c.HoldUntilStopped(20000);
  });
  IKwSessionSettings settings;
  settings.connectionParams.clientId = kClientId;
  auto s = ConnectTo(server.port());
  ASSERT_TRUE(ExchangeIdentification(settings.connectionParams, settings, *s));
  uint8_t next[4];
  // Reads straight from the socket, so bytes the exchange had taken past the LF would be missing
  // here.
  ASSERT_TRUE(ReceiveExactly(*s, next, 4, Deadline::AfterMs(10000)).ok());
  EXPECT_EQ(next[3], 0x0c);
}

TEST(IdentificationExchange, RefusalTextIsCutTo255Characters) {
  // The line has 248 characters, within the line limit. With 65 characters of message before it
  // and the closing bracket the text would be 314 long, so the cut keeps 190 characters of the
  // line.
  Outcome o = Exchange("SSH-1.5-" + std::string(240, 'z') + "\n", 0);
  ASSERT_EQ(o.events.list.size(), 1u);
  EXPECT_EQ(o.events.list[0].second.size(), 255u);
  // rfind with position 0 tests whether the text starts with this prefix.
  EXPECT_EQ(o.events.list[0].second.rfind("Server does not seem to support SSH2 protocol. (Server "
                                          "Response: SSH-1.5-zzz",
                                          0),
            0u);
}

TEST(IdentificationExchange, StalledServerAndStopEndTheExchange) {
  ScriptedServer server([](ScriptedConnection& c) {
    c.Write("SSH-2.0-");
    c.HoldUntilStopped(60000);
  });
  IKwSessionSettings settings;
  // Needed here because an empty id fails by itself, and the test would then pass without reaching
  // the stall.
  settings.connectionParams.clientId = kClientId;
  auto s = ConnectTo(server.port());
  EXPECT_FALSE(ExchangeIdentification(settings.connectionParams, settings, *s, Deadline::AfterMs(200)));

  // With no deadline on this second connection, only the Shutdown from the test thread can end the
  // read.
  auto t = ConnectTo(server.port());
  auto run = std::async(std::launch::async, [&] {
    IKwSessionSettings st;
    st.connectionParams.clientId = kClientId;
    return ExchangeIdentification(st.connectionParams, st, *t, Deadline::Never());
  });
  // Gives the exchange time to block in its read, so that the shutdown interrupts a wait already
  // under way.
  std::this_thread::sleep_for(50ms);
  t->Shutdown();
  ASSERT_EQ(run.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(run.get());

  IKwSessionSettings noId;  // an empty client id fails before any read
  auto u = ConnectTo(server.port());
  EXPECT_FALSE(ExchangeIdentification(noId.connectionParams, noId, *u, Deadline::AfterMs(5000)));
}
